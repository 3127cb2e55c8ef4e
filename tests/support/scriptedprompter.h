// A prompter for tests: answers come from a script queued beforehand, and every
// question asked is recorded so that a test can check captions, texts and buttons.
#ifndef VELMORAND_TESTS_SCRIPTEDPROMPTER_H
#define VELMORAND_TESTS_SCRIPTEDPROMPTER_H

#include "common/prompter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class ScriptedPrompter : public Prompter
{
public:
    enum Kind { MessageKind, TextKind, FileKind };

    struct Asked
    {
        Kind kind = MessageKind;
        Message message; // for MessageKind
        QString caption; // for TextKind and FileKind
        QString label; // for TextKind
        QString button; // for TextKind
        QString initial; // for TextKind
        FileRequest request; // for FileKind
    };

    // Installs itself for its lifetime.
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    // Queue answers, consumed in order by questions of the same kind.
    void answerMessage(int buttonIndex);
    // Answers a message box with the button of that text.
    void answerMessage(const QString &buttonText);
    void answerText(const QString &text);
    void answerFile(const QString &path); // a null string cancels

    QList<Asked> asked; // every question, in order
    QStringList failures; // questions that found no queued answer

    int message(const Message &message) override;
    QString text(QWidget *parent, const QString &caption, const QString &label,
                 const QString &button, const QString &initial) override;
    QString file(const FileRequest &request) override;

    // "Critical|Project Open|Root directory does not exist.|OK" for each box,
    // a compact form for comparing in tests.
    QStringList messageLog() const;

private:
    QList<QVariant> messageAnswers;
    QStringList textAnswers;
    QStringList fileAnswers;
    Prompter *previous;
};

// Fails the running test case, listing them, when questions found no queued
// answer. A function of its own, so that a cleanup() that calls it goes on to
// tear down what it made whatever the outcome.
void verifyAllAnswered(const ScriptedPrompter &prompter);

#endif
