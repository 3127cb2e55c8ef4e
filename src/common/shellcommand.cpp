#include "common/shellcommand.h"

#include "common/textutil.h"

#include <algorithm>

namespace {

bool isSafeCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    switch (u) {
    case '_':
    case '.':
    case '/':
    case '+':
    case ',':
    case ':':
    case '@':
    case '%':
    case '=':
    case '-':
        return true;
    default:
        return false;
    }
}

// A character after which a new word starts.
bool breaksWords(QChar c)
{
    switch (c.unicode()) {
    case ' ':
    case '\t':
    case '\n':
    case ';':
    case '&':
    case '|':
    case '(':
    case ')':
    case '<':
    case '>':
        return true;
    default:
        return false;
    }
}

// Where the end of a text stands for the shell.
struct ShellPlace
{
    ShellContext context = ShellContext::Bare;
    // A backslash just before the end escapes what follows (innermost level).
    bool escaped = false;
    struct Backquote
    {
        bool inDouble; // the backquotes stand inside double quotes
        // The level's text ends in a backslash that escapes nothing yet: it
        // would take the first character of what follows as its own.
        bool pendingBackslash;
    };
    QList<Backquote> backquotes; // the levels of backquotes around, outermost first
};

bool scanCommand(const QString &text, qsizetype &i, bool inParen, ShellPlace &place);

// After an opening backquote. A closed substitution is skipped (false, i
// after it); one that the text ends in is scanned as the command the shell
// sees once it has taken away one level of backslashes (true).
bool scanBackquote(const QString &text, qsizetype &i, bool inDouble, ShellPlace &place)
{
    const qsizetype n = text.size();
    for (qsizetype j = i; j < n; ++j) {
        if (text.at(j) == u'\\') {
            ++j;
        } else if (text.at(j) == u'`') {
            i = j + 1;
            return false;
        }
    }
    QString inner;
    bool pending = false;
    for (qsizetype k = i; k < n; ++k) {
        const QChar c = text.at(k);
        if (c != u'\\') {
            inner += c;
            continue;
        }
        if (k + 1 == n) {
            // Completed by a backslash of the inserted text, it stands
            // before the inner command's next character there.
            pending = true;
            inner += c;
            break;
        }
        const QChar next = text.at(k + 1);
        if (next == u'\\' || next == u'`' || next == u'$' || (inDouble && next == u'"')) {
            inner += next;
            ++k;
        } else {
            inner += c;
        }
    }
    qsizetype k = 0;
    ShellPlace innerPlace;
    scanCommand(inner, k, false, innerPlace);
    innerPlace.backquotes.prepend({inDouble, pending});
    place = innerPlace;
    i = n;
    return true;
}

// After an opening double quote: false at the closing one (i after it), true
// when the text ends inside.
bool scanDouble(const QString &text, qsizetype &i, ShellPlace &place)
{
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\\') {
            if (i + 1 == n) {
                place = ShellPlace{ShellContext::DoubleQuoted, true, {}};
                i = n;
                return true;
            }
            i += 2;
        } else if (c == u'"') {
            ++i;
            return false;
        } else if (c == u'`') {
            ++i;
            if (scanBackquote(text, i, true, place))
                return true;
        } else if (c == u'$' && i + 1 < n && text.at(i + 1) == u'(') {
            i += 2;
            if (scanCommand(text, i, true, place))
                return true;
        } else {
            ++i;
        }
    }
    place = ShellPlace{ShellContext::DoubleQuoted, false, {}};
    return true;
}

// A command from i; inParen: a "$(" substitution, which ends at its
// unmatched ")" (false, i after it). True when the text ends inside.
bool scanCommand(const QString &text, qsizetype &i, bool inParen, ShellPlace &place)
{
    const qsizetype n = text.size();
    int depth = 0;
    bool wordStart = true;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\\') {
            if (i + 1 == n) {
                place = ShellPlace{ShellContext::Bare, true, {}};
                i = n;
                return true;
            }
            i += 2;
            wordStart = false;
            continue;
        }
        if (c == u'\'') {
            const qsizetype close = text.indexOf(u'\'', i + 1);
            if (close < 0) {
                place = ShellPlace{ShellContext::SingleQuoted, false, {}};
                i = n;
                return true;
            }
            i = close + 1;
            wordStart = false;
            continue;
        }
        if (c == u'"' || c == u'`' || (c == u'$' && i + 1 < n && text.at(i + 1) == u'(')) {
            bool inside;
            if (c == u'"') {
                ++i;
                inside = scanDouble(text, i, place);
            } else if (c == u'`') {
                ++i;
                inside = scanBackquote(text, i, false, place);
            } else {
                i += 2;
                inside = scanCommand(text, i, true, place);
            }
            if (inside)
                return true;
            wordStart = false;
            continue;
        }
        if (c == u'#' && wordStart) {
            const qsizetype lineEnd = text.indexOf(u'\n', i);
            if (lineEnd < 0) {
                place = ShellPlace{ShellContext::Comment, false, {}};
                i = n;
                return true;
            }
            i = lineEnd;
            continue;
        }
        if (inParen && c == u'(') {
            ++depth;
        } else if (inParen && c == u')') {
            if (depth == 0) {
                ++i;
                return false;
            }
            --depth;
        }
        wordStart = breaksWords(c);
        ++i;
    }
    place = ShellPlace{ShellContext::Bare, false, {}};
    return true;
}

ShellPlace shellPlaceAt(const QString &command, qsizetype position)
{
    const QString text = command.left(qBound<qsizetype>(0, position, command.size()));
    ShellPlace place;
    qsizetype i = 0;
    scanCommand(text, i, false, place);
    return place;
}

// The length of the first character (one or two UTF-16 units).
qsizetype firstCharacterLength(const QString &value)
{
    if (value.size() >= 2 && value.at(0).isHighSurrogate() && value.at(1).isLowSurrogate())
        return 2;
    return value.isEmpty() ? 0 : 1;
}

// The value for the innermost level of a place.
QString innermostText(const QString &value, ShellContext context, bool escaped)
{
    if (!escaped || value.isEmpty() || context == ShellContext::Comment
        || context == ShellContext::SingleQuoted)
        return shellQuoted(value, context);
    // A backslash of the command stands before the value, as the module
    // meant, to escape its first character; quoting that too would hand the
    // backslash the quoting's own first character and open the value.
    if (value.at(0) == u'\n') {
        // Backslash and line feed vanish together: the value follows whole.
        return QLatin1Char('\n') + shellQuoted(value, context);
    }
    const qsizetype first = firstCharacterLength(value);
    return value.left(first) + shellQuoted(value.mid(first), context);
}

// One more level of escaping, taken away by the shell at a level of
// backquotes.
QString backquoteEscaped(const QString &text, bool inDouble)
{
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'`' || c == u'$' || (inDouble && c == u'"'))
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

struct Range
{
    qsizetype start;
    qsizetype length;
};

bool overlaps(const QList<Range> &ranges, qsizetype start, qsizetype length)
{
    for (const Range &range : ranges) {
        if (start < range.start + range.length && range.start < start + length)
            return true;
    }
    return false;
}

} // namespace

QStringList splitCommands(const QString &commandText)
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

void RunnerVariables::set(const QString &name, const QString &value)
{
    values.insert(name.toCaseFolded(), value);
}

QString RunnerVariables::value(const QString &name) const
{
    return values.value(name.toCaseFolded());
}

bool RunnerVariables::contains(const QString &name) const
{
    return values.contains(name.toCaseFolded());
}

void RunnerVariables::remove(const QString &name)
{
    values.remove(name.toCaseFolded());
}

void RunnerVariables::remove(const QStringList &names)
{
    for (const QString &name : names)
        remove(name);
}

const QStringList &perItemVariables()
{
    static const QStringList names{QStringLiteral("%newfolder"), QStringLiteral("%newfile"),
                                   QStringLiteral("%importfile"), QStringLiteral("%rename"),
                                   QStringLiteral("%s")};
    return names;
}

const QStringList &perActionVariables()
{
    static const QStringList names{QStringLiteral("%openwith"), QStringLiteral("%print"),
                                   QStringLiteral("%root"),     QStringLiteral("%project"),
                                   QStringLiteral("%path"),     QStringLiteral("%oldpath")};
    return names;
}

bool isCommandVariable(const QString &name)
{
    return name == QLatin1String("%openwith") || name == QLatin1String("%print");
}

ShellContext shellContextAt(const QString &command, qsizetype position, bool *escaped)
{
    const ShellPlace place = shellPlaceAt(command, position);
    if (escaped)
        *escaped = place.escaped;
    return place.context;
}

QString shellQuoted(const QString &value, ShellContext context)
{
    if (context == ShellContext::Comment)
        return QString(value).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (std::all_of(value.cbegin(), value.cend(), isSafeCharacter))
        return value;
    QString result;
    switch (context) {
    case ShellContext::Bare:
        result = QLatin1Char('\'')
                + QString(value).replace(QLatin1Char('\''), QStringLiteral("'\\''"))
                + QLatin1Char('\'');
        break;
    case ShellContext::SingleQuoted:
        result = QString(value).replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        break;
    case ShellContext::DoubleQuoted:
        for (const QChar c : value) {
            if (c == u'"' || c == u'$' || c == u'`' || c == u'\\')
                result += QLatin1Char('\\');
            result += c;
        }
        break;
    case ShellContext::Comment:
        break;
    }
    return result;
}

QString shellInsertion(const QString &command, qsizetype position, const QString &value)
{
    const ShellPlace place = shellPlaceAt(command, position);
    QString text = innermostText(value, place.context, place.escaped);
    for (auto level = place.backquotes.crbegin(); level != place.backquotes.crend(); ++level) {
        text = backquoteEscaped(text, level->inDouble);
        if (level->pendingBackslash)
            text.prepend(QLatin1Char('\\'));
    }
    return text;
}

QString substituteAll(const QString &command, const QList<Substitution> &substitutions)
{
    QString result = command;
    // The inserted values that no later pattern may look into.
    QList<Range> closed;
    for (const Substitution &substitution : substitutions) {
        const QString &pattern = substitution.pattern;
        const QString &value = substitution.value;
        if (pattern.isEmpty() || value.isEmpty() || result.isEmpty())
            continue;
        qsizetype pos = result.indexOf(pattern, 0, Qt::CaseSensitive);
        while (pos >= 0) {
            const qsizetype after = pos + pattern.size();
            if (overlaps(closed, pos, pattern.size())
                || (after < result.size() && result.at(after).isLetter())) {
                pos = result.indexOf(pattern, pos + 1, Qt::CaseSensitive);
                continue;
            }
            const QString inserted = substitution.quoting == Quoting::Shell
                    ? shellInsertion(result, pos, value)
                    : value;
            result.replace(pos, pattern.size(), inserted);
            const qsizetype shift = inserted.size() - pattern.size();
            for (Range &range : closed) {
                if (range.start >= after)
                    range.start += shift;
            }
            if (!substitution.searchedAgain)
                closed.append({pos, inserted.size()});
            // The inserted value is not searched again for the same name.
            pos = result.indexOf(pattern, pos + inserted.size(), Qt::CaseSensitive);
        }
    }
    return result;
}

QString substituteQuoted(const QString &command, const QString &pattern, const QString &value,
                         Quoting quoting)
{
    return substituteAll(command, {Substitution{pattern, value, quoting, false}});
}

QList<Substitution> variableSubstitutions(const RunnerVariables &variables, Quoting quoting)
{
    QList<Substitution> substitutions;
    for (const QStringList *list : {&perItemVariables(), &perActionVariables()}) {
        for (const QString &name : *list) {
            const bool typed = isCommandVariable(name);
            substitutions.append(
                    {name, variables.value(name), typed ? Quoting::Raw : quoting, typed});
        }
    }
    const QString fileName = QStringLiteral("%s");
    substitutions.append({fileName, variables.value(fileName), quoting, false});
    return substitutions;
}

QString substituteVariables(const QString &command, const RunnerVariables &variables,
                            Quoting quoting)
{
    return substituteAll(command, variableSubstitutions(variables, quoting));
}

QString builtinSearchText(const QString &command, const RunnerVariables &variables)
{
    QList<Substitution> substitutions;
    for (const char *name : {"%openwith", "%print"}) {
        const QString variable = QLatin1String(name);
        substitutions.append({variable, variables.value(variable), Quoting::Raw, true});
    }
    return substituteAll(command, substitutions);
}

QString cdArgument(const QString &command, const RunnerVariables &variables)
{
    const qsizetype at = command.indexOf(QLatin1String("$cd"), 0, Qt::CaseSensitive);
    if (at < 0)
        return QString();
    return substituteVariables(command.mid(at + 4), variables, Quoting::Raw);
}
