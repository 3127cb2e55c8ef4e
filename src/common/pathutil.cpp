#include "common/pathutil.h"

#include "common/encoding.h"
#include "common/filesys.h"
#include "common/textutil.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Code = char32_t;
using Codes = QList<uint>;

// The next entry of a colon-separated directory list (blanks around it stripped).
QString nextPathEntry(QString &pathList)
{
    return nextToken(pathList, u":", u"\n");
}

// Whether c belongs to the POSIX class of that name, in the C locale: no
// character outside ASCII belongs to any class.
bool inClass(const QString &name, Code c, bool *known)
{
    *known = true;
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    const bool digit = c >= '0' && c <= '9';
    const bool graph = c > ' ' && c < 127;
    if (name == QLatin1String("alpha"))
        return lower || upper;
    if (name == QLatin1String("digit"))
        return digit;
    if (name == QLatin1String("alnum"))
        return lower || upper || digit;
    if (name == QLatin1String("upper"))
        return upper;
    if (name == QLatin1String("lower"))
        return lower;
    if (name == QLatin1String("xdigit"))
        return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (name == QLatin1String("space"))
        return c == ' ' || (c >= 9 && c <= 13);
    if (name == QLatin1String("blank"))
        return c == ' ' || c == '\t';
    if (name == QLatin1String("cntrl"))
        return c < ' ' || c == 127;
    if (name == QLatin1String("print"))
        return graph || c == ' ';
    if (name == QLatin1String("graph"))
        return graph;
    if (name == QLatin1String("punct"))
        return graph && !(lower || upper || digit);
    *known = false;
    return false;
}

// The code points of a text, a lone surrogate (an escaped byte) standing for
// itself, and a 0 after the last one (no name or pattern holds a 0).
Codes codePoints(const QString &text)
{
    Codes codes;
    codes.reserve(text.size() + 1);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            codes.append(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            codes.append(c.unicode());
        }
    }
    codes.append(0);
    return codes;
}

// Whether c could be part of a class name: fnmatch takes "a" to "y" only.
bool classNameCharacter(Code c)
{
    return c >= 'a' && c < 'z';
}

// Reads "[:name:]" whose ":" stands at pattern[*p]: true with *p after the
// closing ":]" and the name in *name (when given); false, *p unchanged, when a
// character outside "a" to "y" comes first, and the "[" is no class.
bool readClassName(const Codes &pattern, qsizetype *p, QString *name)
{
    for (qsizetype at = *p + 1;; ++at) {
        const Code next = pattern[at];
        if (next == ':' && pattern[at + 1] == ']') {
            *p = at + 2;
            return true;
        }
        if (!classNameCharacter(next))
            return false;
        if (name)
            name->append(QChar(char16_t(next)));
    }
}

// Reads "[.x.]" whose "." stands at pattern[*p]: true with *p after the
// closing ".]" and the character x in *element; false when no ".]" closes it
// or it holds other than one character.
bool readCollatingElement(const Codes &pattern, qsizetype *p, Code *element)
{
    const qsizetype start = *p;
    qsizetype at = start;
    for (;;) {
        const Code next = pattern[++at];
        if (next == '.' && pattern[at + 1] == ']')
            break;
        if (next == 0)
            return false;
    }
    if (at - start != 2)
        return false;
    *element = pattern[start + 1];
    *p = at + 2;
    return true;
}

enum class Bracket { Match, NoMatch, Literal, Fail };

// Matches c against the bracket expression that opens at pattern[open], step
// by step as fnmatch(3) reads it in the C locale (pattern ends in a 0). On a
// match or mismatch *end is the index after its closing "]". Literal: no "]"
// closes it, so the "[" stands for itself. Fail: the expression is malformed
// (an unknown class name, a broken escape, a collating element of more than
// one character), and nothing matches at this place.
Bracket matchBracket(const Codes &pattern, qsizetype open, Code c, qsizetype *end)
{
    qsizetype p = open + 1;
    const bool negate = pattern[p] == '!' || pattern[p] == '^';
    if (negate)
        ++p;
    Code member = pattern[p++];
    bool matched = false;
    for (;;) {
        bool plain = false; // the member is a character of its own
        if (member == '\\') {
            if (pattern[p] == 0)
                return Bracket::Fail;
            member = pattern[p++];
            plain = true;
        } else if (member == '[' && pattern[p] == ':') {
            // "[:name:]"; a character outside "a" to "y" before ":]" makes
            // the "[" an ordinary member.
            QString name;
            if (readClassName(pattern, &p, &name)) {
                bool known = false;
                if (inClass(name, c, &known)) {
                    matched = true;
                    break;
                }
                if (!known)
                    return Bracket::Fail;
                member = pattern[p++];
                if (member == ']')
                    break;
                continue;
            }
            plain = true;
        } else if (member == '[' && pattern[p] == '=') {
            // "[=x=]": the character x itself.
            const qsizetype start = p;
            const Code equal = pattern[p + 1];
            if (equal != 0 && pattern[p + 2] == '=' && pattern[p + 3] == ']') {
                p += 4;
                if (c == equal) {
                    matched = true;
                    break;
                }
                member = pattern[p++];
                if (member == ']')
                    break;
                continue;
            }
            p = start;
            plain = true;
        } else if (member == 0) {
            return Bracket::Literal;
        }

        Code low = member;
        if (!plain && member == '[' && pattern[p] == '.') {
            // "[.x.]": the character x, also as the start of a range.
            if (!readCollatingElement(pattern, &p, &low))
                return Bracket::Fail;
            const bool range = pattern[p] == '-' && pattern[p + 1] != 0;
            if (!range && c == low) {
                matched = true;
                break;
            }
        } else {
            const bool range = pattern[p] == '-' && pattern[p + 1] != 0 && pattern[p + 1] != ']';
            if (!range && c == low) {
                matched = true;
                break;
            }
        }
        member = pattern[p++];
        if (member == '-' && pattern[p] != ']') {
            Code high = pattern[p++];
            if (high == '\\') {
                high = pattern[p++];
            } else if (high == '[' && pattern[p] == '.') {
                if (!readCollatingElement(pattern, &p, &high))
                    return Bracket::Fail;
            }
            if (high == 0)
                return Bracket::Fail;
            if (low <= c && c <= high) {
                matched = true;
                break;
            }
            member = pattern[p++];
        }
        if (member == ']')
            break;
    }

    if (matched) {
        // The rest of the expression is passed over up to its "]", the forms
        // inside it read the way fnmatch reads them there.
        Code skipped;
        do {
            skipped = pattern[p++];
            if (skipped == 0)
                return Bracket::Literal;
            if (skipped == '\\') {
                if (pattern[p] == 0)
                    return Bracket::Fail;
                ++p;
            } else if (skipped == '[' && pattern[p] == ':') {
                readClassName(pattern, &p, nullptr);
            } else if (skipped == '[' && pattern[p] == '=') {
                if (pattern[p + 1] == 0 || pattern[p + 2] != '=' || pattern[p + 3] != ']')
                    return Bracket::Fail;
                p += 4;
            } else if (skipped == '[' && pattern[p] == '.') {
                for (;;) {
                    const Code next = pattern[++p];
                    if (next == 0)
                        return Bracket::Fail;
                    if (next == '.' && pattern[p + 1] == ']')
                        break;
                }
                p += 2;
            }
        } while (skipped != ']');
    }
    *end = p;
    return matched != negate ? Bracket::Match : Bracket::NoMatch;
}

} // namespace

bool wildcardMatch(const QString &pattern, const QString &name)
{
    const Codes p = codePoints(pattern);
    const Codes s = codePoints(name);
    const qsizetype pn = p.size() - 1;
    const qsizetype sn = s.size() - 1;
    qsizetype pi = 0;
    qsizetype si = 0;
    // Every element other than "*" matches exactly one character, so going back
    // to the last "*" and letting it take one more character is enough.
    qsizetype starP = -1;
    qsizetype starS = -1;
    while (si < sn) {
        if (pi < pn) {
            const Code pc = p[pi];
            if (pc == '*') {
                starP = ++pi;
                starS = si;
                continue;
            }
            if (pc == '?') {
                ++pi;
                ++si;
                continue;
            }
            if (pc == '[') {
                qsizetype end = pi;
                switch (matchBracket(p, pi, s[si], &end)) {
                case Bracket::Match:
                    pi = end;
                    ++si;
                    continue;
                case Bracket::Literal:
                    if (s[si] == '[') {
                        ++pi;
                        ++si;
                        continue;
                    }
                    break;
                case Bracket::NoMatch:
                case Bracket::Fail:
                    break;
                }
            } else if (pc == '\\') {
                if (pi + 1 >= pn)
                    return false; // a trailing "\" matches nothing
                if (p[pi + 1] == s[si]) {
                    pi += 2;
                    ++si;
                    continue;
                }
            } else if (pc == s[si]) {
                ++pi;
                ++si;
                continue;
            }
        }
        if (starP < 0)
            return false;
        pi = starP;
        si = ++starS;
    }
    while (pi < pn && p[pi] == '*')
        ++pi;
    return pi == pn;
}

QStringList listPathEntries(const QString &pathList, const QString &filter)
{
    QStringList result;
    QString rest = pathList;
    while (!rest.isEmpty()) {
        const QString entry = nextPathEntry(rest);
        if (entry.isEmpty() || !isDirectory(entry))
            continue;
        const QString prefix = entry.endsWith(QLatin1Char('/')) ? entry : entry + QLatin1Char('/');
        // Files and folders, no hidden names, no pipes, sockets or devices.
        QStringList names = directoryNames(entry);
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&filter, &prefix](const QString &name) {
                                       if (name.startsWith(QLatin1Char('.'))
                                           || !wildcardMatch(filter, name))
                                           return true;
                                       const QString path = prefix + name;
                                       return !isDirectory(path) && !isRegularFile(path);
                                   }),
                    names.end());
        // By name ignoring case; names that differ in case only keep a fixed order.
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            const QString la = a.toLower();
            const QString lb = b.toLower();
            if (la != lb)
                return la < lb;
            return a < b;
        });
        for (const QString &name : std::as_const(names)) {
            if (!result.contains(name))
                result.append(name);
        }
    }
    return result;
}

QString findInPath(const QString &pathList, const QString &fileName)
{
    QString rest = pathList;
    while (!rest.isEmpty()) {
        QString entry = nextPathEntry(rest);
        if (entry.isEmpty() || !isDirectory(entry))
            continue;
        if (!entry.endsWith(QLatin1Char('/')))
            entry.append(QLatin1Char('/'));
        const QString candidate = entry + fileName;
        if (pathExists(candidate) && !isDirectory(candidate))
            return entry;
    }
    return QString(QLatin1String(""));
}

bool readWholeFile(const QString &path, QString &text)
{
    text = QString(QLatin1String(""));
    QByteArray bytes;
    if (!readFileBytes(path, bytes) || bytes.isEmpty())
        return false;
    const qsizetype zero = bytes.indexOf('\0');
    text = fromBytes(QByteArrayView(bytes.constData(), zero < 0 ? bytes.size() : zero));
    return true;
}

QString newStringFromFile(const QString &path)
{
    QString text;
    if (!readWholeFile(path, text))
        return QString();
    return text;
}

void warnObsolete(const QString &text)
{
    const QByteArray line = "Obsolete : " + toBytes(text) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

void expandVariables(QString &path)
{
    if (path.isEmpty())
        return;
    qsizetype pos = path.indexOf(QLatin1Char('$'));
    while (pos >= 0) {
        const QString before = path.left(pos);
        const qsizetype slash = path.indexOf(QLatin1Char('/'), pos);
        QString name;
        QString after;
        if (slash >= 0) {
            name = path.mid(pos + 1, slash - pos - 1);
            after = path.mid(slash);
        } else {
            name = path.mid(pos + 1);
        }
        const QString value = environmentValue(name);
        path = before + value + after;
        pos = path.indexOf(QLatin1Char('$'), pos + value.size());
    }
}

bool isBackupName(const QString &name)
{
    return name.startsWith(QLatin1String(backupPrefix))
            || name.startsWith(QLatin1String(temporaryBackupPrefix));
}

QString userDirectory()
{
    QString home = environmentValue(QStringLiteral("HOME"));
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    return home + QStringLiteral(".velmorand");
}

bool writeFileReplacing(const QString &path, const QByteArray &content, int mode)
{
    const QByteArray name = toBytes(path);
    QByteArray target = name;
    struct stat entry;
    if (mode < 0 && ::lstat(name.constData(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        // A link to an existing file: its target is replaced.
        if (char *resolved = ::realpath(name.constData(), nullptr)) {
            target = QByteArray(resolved);
            std::free(resolved);
        }
    }

    // The temporary gets its permissions when it is made: the mode asked for,
    // else the old file's, else those of a new file (0666 less the umask,
    // which open(2) takes away by itself). The process umask is never
    // changed: other threads may be making files meanwhile.
    bool exactMode = mode >= 0;
    if (!exactMode) {
        struct stat old;
        if (::stat(target.constData(), &old) == 0) {
            mode = int(old.st_mode & 07777);
            exactMode = true;
        } else {
            mode = 0666;
        }
    }
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target + '.';
        for (int i = 0; i < 6; ++i)
            temporary += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        // Never wider than the final mode, not even for a moment.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    mode_t(mode & 0777));
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // open(2) took the umask away; a mode asked for (or kept) is exact.
    bool ok = (!exactMode || ::fchmod(fd, mode_t(mode)) == 0)
            && writeAll(fd, content.constData(), content.size());
    // The data reaches the disk before the name does: a crash leaves the old
    // file or the whole new one.
    if (ok && ::fdatasync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temporary.constData(), target.constData()) != 0)
        ok = false;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}
