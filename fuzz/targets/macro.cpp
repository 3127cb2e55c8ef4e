// Keyboard macro files: the input is a macro file, loaded as the text widget
// loads one from ~/.velmorand/macros/. The reader takes nothing from beyond the
// data, what it reads is written back as a file that reads the same, and the
// entries replayed on a small text keep the cursor and the selection in it.
#include "fuzzsupport.h"

#include "textview/colortextwidget.h"
#include "textview/keystrokelist.h"
#include "textview/macrofile.h"

#include <QDir>

namespace {

ColorTextWidget *widget = nullptr;
QString macroPath;

const QByteArray startText("alpha beta\n\tgamma (delta)\n\nepsilon alpha\n");

QByteArray describe(const QList<Keystroke> &entries)
{
    QByteArray out;
    for (const Keystroke &e : entries) {
        out += "[" + QByteArray::number(e.command) + " " + QByteArray::number(e.key) + " "
                + QByteArray::number(e.ascii) + " " + QByteArray::number(e.state) + " "
                + e.text.toLatin1().toPercentEncoding() + " "
                + e.find.pattern.toLatin1().toPercentEncoding() + " "
                + e.replace.pattern.toLatin1().toPercentEncoding() + " "
                + e.replace.replacement.toLatin1().toPercentEncoding() + "]";
    }
    return out;
}


// One entry as the macro's only one, handed in as learning would.
void learnOnly(KeystrokeList &macro, const Keystroke &e)
{
    macro.clearKeystrokes();
    if (!e.isCommand())
        macro.addKeystroke(e.key, e.ascii, e.state);
    else if (e.command == 5)
        macro.addFindCommand(e.find);
    else if (e.command == 7)
        macro.addReplaceCommand(e.replace);
    else
        macro.addCommand(e.command, e.text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::ensureApplication();
    fuzz::installQuietPrompter();
    const QString folder = fuzz::privateHome() + QStringLiteral("/.velmorand/macros");
    QDir().mkpath(folder);
    macroPath = folder + QStringLiteral("/fuzz");
    widget = new ColorTextWidget(nullptr, "fuzz", QString(), nullptr);
    widget->resize(320, 200);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // libFuzzer's block is exactly the input: a read past it is a finding.
    const QList<Keystroke> entries = MacroFile::read(
            QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (entries.isEmpty())
        return 0;
    const QByteArray written = MacroFile::write(entries);
    const QList<Keystroke> reread = MacroFile::read(written);
    fuzz::check(reread == entries, "a written macro reads back different",
                "read:   " + describe(entries) + "\nreread: " + describe(reread));

    // The widget loads the file as the Load dialog's choice would.
    fuzz::writeFileOrDie(macroPath,
                         QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    KeystrokeList &macro = *widget->keystrokes();
    macro.clearKeystrokes();
    macro.loadMacroFile(macroPath);
    fuzz::check(macro.entries() == entries, "the widget loads other entries than the reader reads");

    // Replayed entry by entry, so that the text can be put back before
    // repeated replacements make it grow without end.
    TextModel &m = *widget->model();
    m.setText(startText);
    m.readOnly = false;
    *m.pasteBuffer() = QStringLiteral("pasted\n text");
    for (int n = 0; n < entries.size() && n < 64; ++n) {
        if (m.textBytes().size() > 4096)
            m.setText(startText);
        learnOnly(macro, entries.at(n));
        widget->replayKeys();
        fuzz::checkCursorAndSelection(m, "entry " + QByteArray::number(n) + " " + describe({entries.at(n)}));
    }
    widget->backingImage();
    return 0;
}
