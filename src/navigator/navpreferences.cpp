#include "navigator/navpreferences.h"

#include "common/encoding.h"
#include "common/filesys.h"
#include "common/pathutil.h"
#include "common/textutil.h"
#include "modules/openwith.h"

#include <QWidget>

namespace {

// A decimal value from the file, or -1 when it is not a number.
int decimal(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : -1;
}

// The value of a key; keys count at the start of a line only, where the file
// always has them, so a value (a help-browser command, say) never reads as one.
QString keyValue(const QString &text, QStringView key, QStringView terminator = u"\n")
{
    return lineSectionText(text, key, terminator);
}

// Two comma-separated numbers, both -1 when either cannot be read.
void readPair(const QString &text, const QString &key, int &first, int &second)
{
    QString value = keyValue(text, key);
    first = decimal(nextToken(value, u",", u"\n"));
    second = decimal(nextToken(value, u",", u"\n"));
    if (first == -1 || second == -1) {
        first = -1;
        second = -1;
    }
}

// A colour component: 255 when it is missing, not a number or out of range.
int component(const QString &text, const QString &key)
{
    bool ok = false;
    const int value = keyValue(text, key).toInt(&ok, 10);
    return ok && value >= 0 && value <= 255 ? value : 255;
}

// What one reading of a preferences text gives, before the help-browser search
// and the move of an old "user commands:" block.
struct FileValues
{
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;
    QString columnText;
    QString helpBrowser;
    QColor background;
    QString userCommands;

    bool operator==(const FileValues &other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height
                && columnText == other.columnText && helpBrowser == other.helpBrowser
                && background == other.background && userCommands == other.userCommands;
    }
};

FileValues readValues(const QString &text)
{
    FileValues values;
    readPair(text, QStringLiteral("size:"), values.width, values.height);
    readPair(text, QStringLiteral("position:"), values.x, values.y);
    values.columnText = keyValue(text, u"column widths:", u"\n\n");
    values.helpBrowser = stripWhiteSpace(keyValue(text, u"help browser:"));
    values.background = QColor(component(text, QStringLiteral("background red:")),
                               component(text, QStringLiteral("background green:")),
                               component(text, QStringLiteral("background blue:")));
    values.userCommands = keyValue(text, u"user commands:", u"\n\n");
    return values;
}

// A block of lines under its key, ending in a blank line: its first line on a
// line of its own, or after the key (onKeyLine), where it is never read as a
// key itself.
QByteArray blockText(const char *key, const QString &value, bool onKeyLine)
{
    QByteArray text = key;
    text += onKeyLine ? " " : "\n";
    text += toBytes(value);
    // The tree's column text ends its last line itself; a value read back
    // from the file (stripped) does not, and its block would otherwise run
    // on into the next key.
    if (!value.endsWith(u'\n'))
        text += "\n";
    return text + "\n";
}

void takeGeometry(const FileValues &values, NavPreferences &preferences)
{
    preferences.width = values.width;
    preferences.height = values.height;
    preferences.x = values.x;
    preferences.y = values.y;
}

} // namespace

QString NavPreferences::userDir()
{
    return userDirectory();
}

QString NavPreferences::loadFile()
{
    const QString dir = userDir();
    if (!pathExists(dir)) {
        // modules and macros come only with a new per-user directory.
        makeDirectory(dir);
        makeDirectory(dir + QStringLiteral("/modules"));
        makeDirectory(dir + QStringLiteral("/macros"));
    }
    fileName = dir + QStringLiteral("/Velmorand");
    if (!pathExists(dir + QStringLiteral("/projects")))
        makeDirectory(dir + QStringLiteral("/projects"));

    const QString text = newStringFromFile(fileName);
    return text.isNull() ? QStringLiteral("") : text;
}

void NavPreferences::readGeometry(const QString &text)
{
    takeGeometry(readValues(text), *this);
}

QStringList NavPreferences::helpBrowserFolders()
{
    return {QStringLiteral("/usr/bin/"),       QStringLiteral("/usr/local/bin/"),
            QStringLiteral("/bin/"),           QStringLiteral("/usr/X11/bin/"),
            QStringLiteral("/usr/X11R6/bin/"), QStringLiteral("/home/bin/")};
}

QString NavPreferences::searchHelpBrowser(const QStringList &folders)
{
    for (const QString &program :
         {QStringLiteral("kdehelp"), QStringLiteral("gnome-help-browser")}) {
        for (const QString &folder : folders) {
            const QString candidate = folder + program;
            if (isRegularFile(candidate) && isExecutable(candidate))
                return candidate;
        }
    }
    return QString();
}

void NavPreferences::read()
{
    const QString text = loadFile();
    const FileValues values = readValues(text);
    takeGeometry(values, *this);
    columnText = values.columnText;
    helpBrowser = values.helpBrowser;
    if (helpBrowser.isEmpty())
        helpBrowser = searchHelpBrowser();
    background = values.background;

    // Old files kept the Open With list here; it moves to its own file once.
    // An Open With file that exists is never replaced, even when it cannot be
    // read. A move that fails half-way leaves no partial list behind, and the
    // block stays in this file so that a later start moves it.
    unmovedUserCommands.clear();
    unmovedOnKeyLine = false;
    if (!values.userCommands.isEmpty()) {
        if (writeNewFile(openWithFile(), toBytes(values.userCommands)) == NewFile::WriteFailed) {
            unmovedUserCommands = values.userCommands;
            // Its first line stood on the key's line when that line holds more.
            unmovedOnKeyLine = !keyValue(text, u"user commands:").isEmpty();
        }
    }
}

QByteArray NavPreferences::writeGeometry() const
{
    return QStringLiteral("SIZE: %1, %2\nPOSITION: %3, %4\n\n")
            .arg(width)
            .arg(height)
            .arg(x)
            .arg(y)
            .toUtf8();
}

QByteArray NavPreferences::fileText() const
{
    const QByteArray geometry = writeGeometry();
    QByteArray keys = "help browser: " + toBytes(helpBrowser) + "\n\n";
    keys += "background red: " + QByteArray::number(background.red()) + "\n";
    keys += "background green: " + QByteArray::number(background.green()) + "\n";
    keys += "background blue: " + QByteArray::number(background.blue()) + "\n\n";
    // The forms each block may take, the usual one first. The column block
    // may have its first line after the key, where it is not read as a key (a
    // hand-edited block began so). An empty block may stand as its bare key,
    // before a line of the other block that starts with that key, as in the
    // file it was read from. The old user commands block is written back as
    // it stood.
    QList<QByteArray> columnForms;
    if (columnText.isEmpty()) {
        columnForms = {QByteArray(), "column widths:\n\n"};
    } else {
        for (bool onKeyLine : {false, true})
            columnForms.append("\n#syntax:column=width,visibity(yes/no)\n"
                               + blockText("column widths:", columnText, onKeyLine));
    }
    const QList<QByteArray> commandForms = unmovedUserCommands.isEmpty()
            ? QList<QByteArray>{QByteArray(), "user commands:\n\n"}
            : QList<QByteArray>{blockText("user commands:", unmovedUserCommands, unmovedOnKeyLine)};

    // Each key is read from the first line that starts with it. A hand-edited
    // block may hold a line that starts with another key, which would then be
    // read from the block. Such blocks go after the one-line keys, in the order
    // in which every key reads back what its own lines say.
    FileValues expected = readValues(fromBytes(geometry));
    expected.columnText = readValues(fromBytes(columnForms[0])).columnText;
    const FileValues keyValues = readValues(fromBytes(keys));
    expected.helpBrowser = keyValues.helpBrowser;
    expected.background = keyValues.background;
    expected.userCommands = readValues(fromBytes(commandForms[0])).userCommands;
    for (const QByteArray &columns : columnForms) {
        for (const QByteArray &commands : commandForms) {
            const QByteArray layouts[]
                    = {geometry + columns + keys + commands, geometry + keys + columns + commands,
                       geometry + keys + commands + columns};
            for (const QByteArray &text : layouts) {
                if (readValues(fromBytes(text)) == expected)
                    return text;
            }
        }
    }
    // Not reached for values that were read from a file: one of the orders is
    // the one the blocks stood in there.
    return geometry + keys + columnForms[0] + commandForms[0];
}

bool NavPreferences::write() const
{
    if (fileName.isEmpty())
        return false;
    return writeFileReplacing(fileName, fileText());
}

void NavPreferences::applyGeometry(QWidget *widget) const
{
    const bool stored = x >= 0 && y >= 0 && width >= 0 && height >= 0;
    // The position is the frame's, as storeGeometry takes it: move() places
    // the frame there. So a stored place does not drift by the frame on every
    // start, and the default one keeps the title bar on the screen (placing
    // the client area at 0, 0 would push the frame above it).
    widget->move(stored ? QPoint(x, y) : QPoint(0, 0));
    widget->resize(stored ? QSize(width, height) : QSize(742, 480));
}

void NavPreferences::storeGeometry(const QWidget *widget)
{
    x = widget->x();
    y = widget->y();
    width = widget->width();
    height = widget->height();
}
