/*
 * Reads and writes the editor preferences as "key: value" lines. The constructor starts from the
 * defaults and reads the whole file. It then looks up each key with lineSectionText and keeps a
 * default for every value that is missing or not understood. fileText writes the same keys in a
 * fixed order, and save writes that text through writeFileReplacing. Saving does not change the
 * object's own fields, so a record keeps the values it read when it was built.
 */
#include "editor/quorpreferences.h"

#include "common/encoding.h"
#include "common/pathutil.h"
#include "common/prompter.h"
#include "common/textutil.h"

#include <QByteArray>

// Each name must be a name from QuorShell's action table, or "Separator". QuorActionList skips any
// other entry.
const QString QuorPreferences::defaultToolbarButtons
        = QStringLiteral("Print File,Print Selection,Separator,Undo,Redo,Separator,Copy,Cut,"
                         "Paste,Separator,Find,Replace,Goto Line");
const QString QuorPreferences::defaultRightClickMenu
        = QStringLiteral("Undo,Redo,Separator,Copy,Cut,Paste");

namespace {

// Uses base 10 only. An empty text fails, so a missing key never writes to *value and the caller's
// fallback decides.
bool wholeNumber(const QString &text, int *value)
{
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    if (ok)
        *value = number;
    return ok;
}

// "Off" switches off; every other value, a missing one included, on.
bool onOff(const QString &value)
{
    return value != QLatin1String("Off");
}

const char *onOffText(bool on)
{
    return on ? "On" : "Off";
}

} // namespace

QString QuorPreferences::filePath()
{
    // If HOME is unset, qgetenv gives an empty value, home becomes "/" and the path is
    // "/.velmorand/QuorPreferences".
    QString home = fromBytes(qgetenv("HOME"));
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    return home + QStringLiteral(".velmorand/QuorPreferences");
}

QuorPreferences::QuorPreferences()
    : m_toolbarButtons(defaultToolbarButtons)
    , m_rightClickMenu(defaultRightClickMenu)
{
    QString text;
    // A file that cannot be read leaves every field at its default, including both lists set
    // above.
    if (!readWholeFile(filePath(), text))
        return;
    // Keys count at the start of a line only, where the writer puts them: a
    // list that holds another key's words never reads as that key.
    auto value = [&text](const char *key) {
        return lineSectionText(text, QString::fromLatin1(key), u"\n");
    };

    // fontSize maps a point size to the Courier entry of that size in QuorShell::fontTable: 8
    // gives 0, 14 gives 6 and 20 gives 9. Any other size, a missing one included, gives entry 4
    // (Courier 12 pt).
    const QString size = value("fontSize:");
    if (size == QLatin1String("8"))
        m_fontId = 0;
    else if (size == QLatin1String("10"))
        m_fontId = 1;
    else if (size == QLatin1String("14"))
        m_fontId = 6;
    else if (size == QLatin1String("16"))
        m_fontId = 8;
    else if (size == QLatin1String("20"))
        m_fontId = 9;
    else
        m_fontId = 4;
    const QString id = value("fontId:");
    // A present fontId overrides the fontSize choice. One that is not a whole number gives 4, not
    // the fontSize result. The range is not checked here; QuorShell::setFont shows any value
    // outside 0..9 as Courier 20 pt.
    if (!id.isEmpty() && !wholeNumber(id, &m_fontId))
        m_fontId = 4;

    // A width outside 1..maxTabWidth counts as not understood, so "0" or "1001" both give 2.
    if (!wholeNumber(value("tabWidth:"), &m_tabWidth) || m_tabWidth < 1 || m_tabWidth > maxTabWidth)
        m_tabWidth = 2;

    const QString style = value("tabStyle:");
    // The numbers are indexes into the styles table of fileText: Emulate gives 1, Space gives 2
    // and anything else gives 0 (Stops).
    m_tabStyle = style == QLatin1String("Emulate") ? 1 : style == QLatin1String("Space") ? 2 : 0;

    m_syntax = onOff(value("syntax:"));
    m_backup = onOff(value("backup:"));
    m_toolbar = onOff(value("toolbar:"));

    const QString buttons = value("toolbarButtons:");
    // A value read as empty keeps the default list, so an empty selection does not come back from
    // the file.
    if (!buttons.isEmpty())
        m_toolbarButtons = buttons;
    const QString rightClick = value("rightClickMenu:");
    if (!rightClick.isEmpty())
        m_rightClickMenu = rightClick;

    m_parenMatching = onOff(value("parenMatching:"));

    const QString wrap = value("wordWrapping:");
    // Same scheme as tabStyle: each number is the index of its word in the wraps table of
    // fileText.
    m_wordWrapping = wrap == QLatin1String("NewLine") ? 1
            : wrap == QLatin1String("Continuous")     ? 2
                                                      : 0;

    // Columns and rows accept any whole number, including a negative one. QuorShell's extent
    // counts a value below 0 as 0 and caps the size at the screen.
    if (!wholeNumber(value("columns:"), &m_columns))
        m_columns = 80;
    if (!wholeNumber(value("rows:"), &m_rows))
        m_rows = 24;
}

QByteArray QuorPreferences::fileText(int fontId, int tabWidth, int tabStyle, bool syntax,
                                     bool backup, bool toolbar, const QString &toolbarButtons,
                                     const QString &rightClickMenu, bool parenMatching,
                                     int wordWrapping, int columns, int rows)
{
    static const char *const styles[] = {"Stops", "Emulate", "Space"};
    static const char *const wraps[] = {"None", "NewLine", "Continuous"};
    // Each key ends with ": ", matching the keys the constructor looks up. A key at the start of a
    // line is what lineSectionText finds.
    QByteArray out("#Quor Preferences:\n");
    out += "fontId: " + QByteArray::number(fontId) + '\n';
    out += "tabWidth: " + QByteArray::number(tabWidth) + '\n';
    // A tabStyle outside 0..2 is written as "Stops", which reads back as 0. wordWrapping is
    // bounded the same way below.
    out += QByteArray("tabStyle: ") + styles[tabStyle >= 0 && tabStyle <= 2 ? tabStyle : 0] + '\n';
    out += QByteArray("syntax: ") + onOffText(syntax) + '\n';
    out += QByteArray("backup: ") + onOffText(backup) + '\n';
    out += QByteArray("toolbar: ") + onOffText(toolbar) + '\n';
    out += "toolbarButtons: " + toBytes(toolbarButtons) + '\n';
    out += "rightClickMenu: " + toBytes(rightClickMenu) + '\n';
    out += QByteArray("parenMatching: ") + onOffText(parenMatching) + '\n';
    out += QByteArray("wordWrapping: ")
            + wraps[wordWrapping >= 0 && wordWrapping <= 2 ? wordWrapping : 0] + '\n';
    out += "columns: " + QByteArray::number(columns) + '\n';
    out += "rows: " + QByteArray::number(rows) + '\n';
    return out;
}

bool QuorPreferences::save(QWidget *parent, int fontId, int tabWidth, int tabStyle, bool syntax,
                           bool backup, bool toolbar, const QString &toolbarButtons,
                           const QString &rightClickMenu, bool parenMatching, int wordWrapping,
                           int columns, int rows)
{
    const QString path = filePath();
    const QByteArray text
            = fileText(fontId, tabWidth, tabStyle, syntax, backup, toolbar, toolbarButtons,
                       rightClickMenu, parenMatching, wordWrapping, columns, rows);
    // The text goes to a temporary file that then replaces the old file, so the write is not done
    // in place.
    if (writeFileReplacing(path, text))
        return true;
    criticalBox(parent, QStringLiteral("Preferences Not Saved"),
                QStringLiteral("Cannot write the editor preferences file\n") + path
                        + QStringLiteral("."),
                QStringLiteral("Ok"));
    return false;
}
