/*
 * Keeps the application's pictures under case-insensitive names. The constructor turns each
 * compiled-in XPM of builtIns into a QPixmap through addXpm, and loadFile adds pictures read from
 * disk through loadPixmapFile. Both paths end in insert, which keeps every picture alive in
 * pictures and points the lower-cased name in entries at the newest one, so lookup and get see the
 * last registration of a name. registryPicture and registryIcon read the global registry and give
 * null results when there is none.
 */
#include "common/pixmaps.h"

#include "common/encoding.h"
#include "common/filesys.h"
#include "common/globals.h"
#include "common/textutil.h"

// The built-in pictures, drawn by tools/pictures and kept as XPM sources.
#include "pictures/abort.xpm"
#include "pictures/about.xpm"
#include "pictures/attr_off.xpm"
#include "pictures/attr_on.xpm"
#include "pictures/backup.xpm"
#include "pictures/broom.xpm"
#include "pictures/bg_color.xpm"
#include "pictures/bullet_off.xpm"
#include "pictures/bullet_on.xpm"
#include "pictures/buttons.xpm"
#include "pictures/cancel_learn.xpm"
#include "pictures/clean.xpm"
#include "pictures/close.xpm"
#include "pictures/complete.xpm"
#include "pictures/contents.xpm"
#include "pictures/control_char.xpm"
#include "pictures/copy.xpm"
#include "pictures/cut.xpm"
#include "pictures/exit.xpm"
#include "pictures/eye.xpm"
#include "pictures/find.xpm"
#include "pictures/find_again.xpm"
#include "pictures/finish_learn.xpm"
#include "pictures/font_size.xpm"
#include "pictures/goto.xpm"
#include "pictures/hatchet.xpm"
#include "pictures/learn_keys.xpm"
#include "pictures/load_macro.xpm"
#include "pictures/logo.xpm"
#include "pictures/mini_logo.xpm"
#include "pictures/wordmark.xpm"
#include "pictures/new.xpm"
#include "pictures/open.xpm"
#include "pictures/paren.xpm"
#include "pictures/paste.xpm"
#include "pictures/pause.xpm"
#include "pictures/pclose.xpm"
#include "pictures/pref.xpm"
#include "pictures/print.xpm"
#include "pictures/print_sel.xpm"
#include "pictures/rcmenu.xpm"
#include "pictures/rerun.xpm"
#include "pictures/redo.xpm"
#include "pictures/replace.xpm"
#include "pictures/replace_again.xpm"
#include "pictures/replay_keys.xpm"
#include "pictures/resume.xpm"
#include "pictures/revert.xpm"
#include "pictures/save.xpm"
#include "pictures/save_as.xpm"
#include "pictures/splash.xpm"
#include "pictures/syntax.xpm"
#include "pictures/tab_width.xpm"
#include "pictures/undo.xpm"
#include "pictures/save_macro.xpm"
#include "pictures/toolbar.xpm"
#include "pictures/word_wrapping.xpm"

namespace {

// One row of the built-in table: a registry name, read as Latin-1, and the XPM source lines it is
// drawn from.
struct BuiltIn
{
    const char *name;
    const char *const *xpm;
};

// In registration order.
const BuiltIn builtIns[] = {
        {"velmorand-picAbort", pic_abort},
        {"velmorand-picAbout", pic_about},
        {"velmorand-picAttrOff", pic_attr_off},
        {"velmorand-picAttrOn", pic_attr_on},
        {"velmorand-picBackup", pic_backup},
        {"velmorand-picBroom", pic_broom},
        {"velmorand-picBgColor", pic_bg_color},
        {"velmorand-picBulletOff", pic_bullet_off},
        {"velmorand-picBulletOn", pic_bullet_on},
        {"velmorand-picButtons", pic_buttons},
        {"velmorand-picCancelLearn", pic_cancel_learn},
        {"velmorand-picClean", pic_clean},
        {"velmorand-picClose", pic_close},
        {"velmorand-picComplete", pic_complete},
        {"velmorand-picContents", pic_contents},
        {"velmorand-picControlChar", pic_control_char},
        {"velmorand-picCopy", pic_copy},
        {"velmorand-picCut", pic_cut},
        {"velmorand-picExit", pic_exit},
        {"velmorand-picEye", pic_eye},
        {"velmorand-picFind", pic_find},
        {"velmorand-picFindAgain", pic_find_again},
        {"velmorand-picFinishLearn", pic_finish_learn},
        {"velmorand-picFontSize", pic_font_size},
        {"velmorand-picGoto", pic_goto},
        {"velmorand-picHatchet", pic_hatchet},
        {"velmorand-picLearnKeys", pic_learn_keys},
        {"velmorand-picLoadMacro", pic_load_macro},
        {"velmorand-picLogo", pic_logo},
        {"velmorand-picMiniLogo", pic_mini_logo},
        {"velmorand-picVelmorand", pic_wordmark},
        {"velmorand-picNew", pic_new},
        {"velmorand-picOpen", pic_open},
        {"velmorand-picParen", pic_paren},
        {"velmorand-picPaste", pic_paste},
        {"velmorand-picPause", pic_pause},
        {"velmorand-picPclose", pic_pclose},
        {"velmorand-picPref", pic_pref},
        {"velmorand-picPrint", pic_print},
        {"velmorand-picPrintSel", pic_print_sel},
        {"velmorand-picRcmenu", pic_rcmenu},
        {"velmorand-picReRun", pic_rerun},
        {"velmorand-picRedo", pic_redo},
        {"velmorand-picReplace", pic_replace},
        {"velmorand-picReplaceAgain", pic_replace_again},
        {"velmorand-picReplayKeys", pic_replay_keys},
        {"velmorand-picResume", pic_resume},
        {"velmorand-picRevert", pic_revert},
        {"velmorand-picSave", pic_save},
        {"velmorand-picSaveAs", pic_save_as},
        {"velmorand-picSplash", pic_splash},
        {"velmorand-picSyntax", pic_syntax},
        {"velmorand-picTabWidth", pic_tab_width},
        {"velmorand-picUndo", pic_undo},
        {"velmorand-picSaveMacro", pic_save_macro},
        {"velmorand-picToolbar", pic_toolbar},
        {"velmorand-picWordWrapping", pic_word_wrapping},
};

// Registry keys ignore case.
QString key(const QString &name)
{
    // "velmorand-picAbout" and "VELMORAND-PICABOUT" both become "velmorand-picabout", so lookup,
    // get and the replacement done by insert all ignore case.
    return name.toLower();
}

} // namespace

// buckets starts at size and only grows inside addXpm; a built-in whose XPM fails to decode is
// skipped without a message, so count() can end below the number of table rows.
Pixmaps::Pixmaps(int size)
    : buckets(size)
{
    // Two rows whose names differ only in case would leave the later row visible, since each
    // insert replaces the hash entry.
    for (const BuiltIn &picture : builtIns)
        addXpm(QString::fromLatin1(picture.name), picture.xpm);
}

Pixmaps::~Pixmaps() = default;

// The pointer refers to a heap picture owned by pictures, which never shrinks, so it outlives any
// later registration of the same name.
QPixmap *Pixmaps::lookup(const QString &name) const
{
    return entries.value(key(name), nullptr);
}

// destination is reset before any check, so every false result leaves it a null picture.
bool Pixmaps::get(const QString &name, QPixmap *destination) const
{
    *destination = QPixmap();
    if (name.isEmpty())
        return false;
    const QPixmap *picture = lookup(name);
    if (!picture || picture->isNull())
        return false;
    *destination = *picture;
    return true;
}

// pixmaps is the global registry; while it is null, the default-constructed null picture is
// returned.
QPixmap registryPicture(const QString &name)
{
    QPixmap picture;
    if (pixmaps)
        pixmaps->get(name, &picture);
    return picture;
}

QIcon registryIcon(const QString &name)
{
    const QPixmap picture = registryPicture(name);
    // A null picture yields an empty QIcon, so callers can test isNull() on either result.
    return picture.isNull() ? QIcon() : QIcon(picture);
}

// The bytes are read first and decoded from memory; an empty file fails here without reaching the
// decoder.
bool loadPixmapFile(const QString &path, QPixmap &picture)
{
    QByteArray bytes;
    if (!readFileBytes(path, bytes) || bytes.isEmpty())
        return false;
    // loadFromData empties the pixmap when it fails: load into a temporary.
    QPixmap loaded;
    // First try lets Qt recognise the format from the contents alone; only then is the name's
    // suffix used as the format.
    if (!loaded.loadFromData(bytes)) {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // A dot at or before the start of the last name part is no suffix: "/a.b/file" has dot 2
        // and slash 4, "/dir/.hidden" has dot 5 and slash 4, and a name without a dot has dot -1;
        // "pic.xpm" has dot 3 and slash -1, so "xpm" is tried.
        if (dot <= slash + 1)
            return false;
        // The suffix is lower-cased before use as the format name, so "LOGO.PNG" is tried as
        // "png".
        const QByteArray suffix = toBytes(path.mid(dot + 1)).toLower();
        if (!loaded.loadFromData(bytes, suffix.constData()))
            return false;
    }
    if (loaded.isNull())
        return false;
    // picture is written only here, after a successful decode.
    picture = loaded;
    return true;
}

// An empty path fails at once and prints nothing; any other failure prints the message.
bool Pixmaps::loadFile(const QString &name, const QString &path)
{
    if (path.isEmpty())
        return false;
    QPixmap picture;
    if (loadPixmapFile(path, picture)) {
        // A later loadFile of the same name hides this picture for lookups but keeps it alive.
        insert(name, picture);
        return true;
    }
    // The path is the user's: written out as it stands, never as a format.
    const QByteArray message = "velmorand: Pixmap " + toBytes(path) + " is not valid\n";
    writeOut(message);
    return false;
}

bool Pixmaps::addXpm(const QString &name, const char *const *xpm)
{
    // A null array, or one with no first line, is rejected before QPixmap reads any data.
    if (!xpm || !xpm[0])
        return false;
    const QPixmap picture(xpm);
    if (picture.isNull())
        return false;
    // When the stored count reaches buckets, it grows by 25 before the insert: a registry made
    // with size 10 goes to 35 at the tenth picture and to 60 at the thirty-fifth. buckets is read
    // back only by size().
    if (count() == buckets)
        buckets += 25;
    insert(name, picture);
    return true;
}

int Pixmaps::count() const
{
    // Counts every stored picture, hidden ones included, so it can exceed the number of distinct
    // names.
    return int(pictures.size());
}

int Pixmaps::size() const
{
    return buckets;
}

// The QPixmap lives on the heap behind a unique_ptr, so the pointer stored in entries stays valid
// when the vector reallocates; QHash::insert overwrites the older pointer for an existing key.
void Pixmaps::insert(const QString &name, const QPixmap &picture)
{
    // An earlier picture of the same name stays alive, only hidden.
    pictures.push_back(std::make_unique<QPixmap>(picture));
    entries.insert(key(name), pictures.back().get());
}
