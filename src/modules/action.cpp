#include "modules/action.h"

#include "common/textutil.h"

Action::Action(const QString &commandText, const QString &label, const QString &pictureName,
               bool addToHistory)
    : commands(splitCommands(commandText))
    , labelText(label)
    , picture(pictureName)
    , addToHistory(addToHistory)
{
    rewind();
}

QStringList Action::splitCommands(const QString &commandText)
{
    QStringList result;
    QString text = stripWhiteSpace(commandText);
    if (!text.endsWith(u';'))
        text += u';';

    qsizetype pos = text.indexOf(u';');
    while (pos != -1) {
        // ";\" is an escaped separator: it stays in the command for the shell.
        if (pos + 1 < text.size() && text.at(pos + 1) == u'\\') {
            pos = text.indexOf(u';', pos + 1);
            continue;
        }
        result.append(stripWhiteSpace(text.left(pos)));
        text = text.mid(pos + 1);
        pos = text.indexOf(u';');
    }
    // The text ends in an unescaped ";", so the list is never empty.
    return result;
}

void Action::next()
{
    if (position < commands.size())
        ++position;
    currentCommand = position < commands.size() ? commands.at(position) : QString();
}

void Action::rewind()
{
    position = 0;
    currentCommand = commands.isEmpty() ? QString() : commands.constFirst();
    title.clear();
}
