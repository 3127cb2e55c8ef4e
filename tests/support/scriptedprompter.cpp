/*
 * Answers the program's questions from three queues, one per kind, each consumed front first.
 * Every question is appended to asked before its answer is taken. A question with nothing queued
 * adds a line to failures and gets a fallback answer instead of blocking. The prompter installs
 * itself for its lifetime.
 */
#include "scriptedprompter.h"

#include <QtTest>

ScriptedPrompter::ScriptedPrompter()
    : previous(Prompter::install(this))
{ }

ScriptedPrompter::~ScriptedPrompter()
{
    // When install handed back this prompter itself, none is installed afterwards rather than one
    // that is being destroyed.
    Prompter::install(previous == this ? nullptr : previous);
}

void ScriptedPrompter::answerMessage(int buttonIndex)
{
    messageAnswers.append(buttonIndex);
}

void ScriptedPrompter::answerMessage(const QString &buttonText)
{
    messageAnswers.append(buttonText);
}

void ScriptedPrompter::answerText(const QString &text)
{
    textAnswers.append(text);
}

void ScriptedPrompter::answerFile(const QString &path)
{
    fileAnswers.append(path);
}

int ScriptedPrompter::message(const Message &m)
{
    Asked a;
    a.kind = MessageKind;
    a.message = m;
    asked.append(a);
    if (messageAnswers.isEmpty()) {
        failures.append(QStringLiteral("unexpected box: ") + m.caption + QStringLiteral(" / ")
                        + m.text);
        // With no answer queued, the box gets its escape button, or its default button when
        // escapeButton is negative.
        return m.escapeButton >= 0 ? m.escapeButton : m.defaultButton;
    }
    QVariant answer = messageAnswers.takeFirst();
    // A text answer is looked up among the box's buttons: with buttons OK and Cancel, the answer
    // "Cancel" gives 1, and an unknown text falls back to the default button.
    if (answer.typeId() == QMetaType::QString) {
        int index = m.buttons.indexOf(answer.toString());
        if (index < 0)
            failures.append(QStringLiteral("no button ") + answer.toString()
                            + QStringLiteral(" in: ") + m.caption);
        return index < 0 ? m.defaultButton : index;
    }
    return answer.toInt();
}

QString ScriptedPrompter::text(QWidget *, const QString &caption, const QString &label,
                               const QString &button, const QString &initial)
{
    Asked a;
    a.kind = TextKind;
    a.caption = caption;
    a.label = label;
    a.button = button;
    a.initial = initial;
    asked.append(a);
    if (textAnswers.isEmpty()) {
        failures.append(QStringLiteral("unexpected text question: ") + caption);
        // An empty but non-null string, unlike the null string that an unanswered file chooser
        // gets.
        return QStringLiteral("");
    }
    return textAnswers.takeFirst();
}

QString ScriptedPrompter::file(const FileRequest &request)
{
    Asked a;
    a.kind = FileKind;
    a.caption = request.caption;
    a.request = request;
    asked.append(a);
    if (fileAnswers.isEmpty()) {
        failures.append(QStringLiteral("unexpected file chooser: ") + request.caption);
        return QString();
    }
    return fileAnswers.takeFirst();
}

QStringList ScriptedPrompter::messageLog() const
{
    static const char *const icons[] = {"None", "Information", "Warning", "Critical", "Question"};
    QStringList log;
    for (const Asked &a : asked) {
        if (a.kind != MessageKind)
            continue;
        // The icon value indexes the names in enum order, from None at 0.
        log.append(QLatin1String(icons[a.message.icon]) + QLatin1Char('|') + a.message.caption
                   + QLatin1Char('|') + a.message.text + QLatin1Char('|')
                   + a.message.buttons.join(QLatin1Char('/')));
    }
    return log;
}

void verifyAllAnswered(const ScriptedPrompter &prompter)
{
    QVERIFY2(prompter.failures.isEmpty(), qPrintable(prompter.failures.join(u'\n')));
}
