#include "common/pathutil.h"

#include "common/encoding.h"
#include "common/filesys.h"
#include "common/textutil.h"

#include <QByteArray>
#include <QList>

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

enum class Bracket { Match, NoMatch, Literal, Invalid };

// Matches c against the bracket expression that opens at pattern[open]; on a
// match or mismatch *end is the index after its closing "]". Without a closing
// "]" the "[" stands for itself; a broken escape or an unknown class name makes
// the whole pattern match nothing (as fnmatch does).
Bracket matchBracket(const Codes &pattern, qsizetype open, Code c, qsizetype *end)
{
    const qsizetype n = pattern.size();
    qsizetype i = open + 1;
    bool negate = false;
    if (i < n && (pattern[i] == '!' || pattern[i] == '^')) {
        negate = true;
        ++i;
    }
    bool matched = false;
    bool first = true;
    for (;;) {
        if (i >= n)
            return Bracket::Literal;
        const Code p = pattern[i];
        if (p == ']' && !first) {
            ++i;
            break;
        }
        first = false;
        if (p == '[' && i + 1 < n && pattern[i + 1] == ':') {
            qsizetype k = i + 2;
            while (k + 1 < n && !(pattern[k] == ':' && pattern[k + 1] == ']'))
                ++k;
            if (k + 1 < n) {
                QString name;
                for (qsizetype j = i + 2; j < k; ++j)
                    name.append(QChar(char16_t(pattern[j] < 0x10000 ? pattern[j] : 0xfffd)));
                bool known = false;
                if (inClass(name, c, &known))
                    matched = true;
                if (!known)
                    return Bracket::Invalid;
                i = k + 2;
                continue;
            }
            // No ":]" follows: the "[" is an ordinary member.
        }
        Code low = p;
        ++i;
        if (p == '\\') {
            if (i >= n)
                return Bracket::Invalid;
            low = pattern[i++];
        }
        if (i + 1 < n && pattern[i] == '-' && pattern[i + 1] != ']') {
            Code high = pattern[i + 1];
            i += 2;
            if (high == '\\') {
                if (i >= n)
                    return Bracket::Invalid;
                high = pattern[i++];
            }
            if (low <= c && c <= high)
                matched = true;
        } else if (low == c) {
            matched = true;
        }
    }
    *end = i;
    return matched != negate ? Bracket::Match : Bracket::NoMatch;
}

} // namespace

bool wildcardMatch(const QString &pattern, const QString &name)
{
    const Codes p = pattern.toUcs4();
    const Codes s = name.toUcs4();
    const qsizetype pn = p.size();
    const qsizetype sn = s.size();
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
                case Bracket::Invalid:
                    return false;
                case Bracket::Literal:
                    if (s[si] == '[') {
                        ++pi;
                        ++si;
                        continue;
                    }
                    break;
                case Bracket::NoMatch:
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
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;

    // mkostemp makes the file private; give it the mode asked for, else the old
    // file's mode, or the mode a new file would get.
    if (mode < 0) {
        struct stat old;
        if (::stat(target.constData(), &old) == 0) {
            mode = int(old.st_mode & 07777);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = int(0666 & ~mask);
        }
    }
    bool ok = ::fchmod(fd, mode_t(mode)) == 0;

    const char *data = content.constData();
    qsizetype left = content.size();
    while (ok && left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        data += written;
        left -= written;
    }
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temporary.constData(), target.constData()) != 0)
        ok = false;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}
