#include "textviewutil.h"

#include "textview/textmodel.h"
#include "textview/undohistory.h"

QString unescape(QString text)
{
    text.replace(QLatin1Char('|'), QLatin1Char('\n'));
    text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    return text;
}

QString selectionOf(const TextModel &m)
{
    if (!m.hasSelection)
        return QString();
    return QStringLiteral("%1.%2-%3.%4 %5")
            .arg(m.anchorLine)
            .arg(m.anchorCol)
            .arg(m.headLine)
            .arg(m.headCol)
            .arg(m.selectionText);
}

int undoCount(const TextModel &m)
{
    int n = 0;
    for (const UndoStep *s = m.undoHistory()->newest; s; s = s->older)
        ++n;
    return n;
}
