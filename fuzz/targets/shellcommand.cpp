// Names substituted into shell commands (common/shellcommand), through a real
// /bin/sh. A command is drawn from a small grammar of the places where a
// module may put "%s": bare, in "...", in '...', after a backslash, in $(...)
// and `...` (nested, in and out of double quotes, with "..." inside), and after
// "#"; "%root" holds a fixed hostile value. The name (any bytes but NUL) is
// substituted by the runner's own code and the command run by one /bin/sh
// (which forks at most three times, for the substitutions). It must print
// exactly the expected arguments, the name's bytes unchanged where it goes,
// and run nothing else: external commands are not found (PATH is an empty
// folder, errors go to the compared output) and the function t, which names
// in the dictionary call, leaves a marker file.
// Input: grammar bytes, NUL, name.
#include "fuzzsupport.h"

#include "common/encoding.h"
#include "common/shellcommand.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Fixed value of "%root", substituted after "%s": it must not be looked for
// in a name that holds "%root", nor the name in it.
const QByteArray rootValue = "/r o'o\"t`t`$(t)\\%s";

// P prints each argument followed by a NUL byte; O prints its first argument
// followed by "." (so that a substitution keeps trailing line feeds); t marks
// that something ran that should not have.
const QByteArray prelude = "P() { for a do printf '%s' \"$a\"; printf '\\000'; done; }; "
                           "O() { printf '%s.' \"$1\"; }; t() { : >\"$M\"; }; ";

QString work; // the shell's working folder, holding one file for globs to find
QString marker;
QByteArray emptyPath;

// A piece of a command and what the shell makes of it.
struct Piece
{
    QByteArray text;
    QByteArray value;
};

class Grammar
{
public:
    Grammar(const QByteArray &choices, const QByteArray &name)
        : in(reinterpret_cast<const uint8_t *>(choices.constData()), size_t(choices.size()))
        , name(name.isEmpty() ? QByteArray("%s") : name) // an empty value is not substituted
    { }

    // The whole command: what P prints.
    Piece command()
    {
        Piece result;
        if (in.below(3) == 2) {
            // An assignment takes substitutions whole, unquoted.
            const Piece word = assignedWord();
            result = {"v=" + word.text + "; P \"$v\"", word.value};
        } else {
            const Piece word = bareWord();
            result = {"P " + word.text, word.value};
        }
        result.text += comment();
        return result;
    }

private:
    // A command inside a substitution: O and one word.
    Piece innerCommand()
    {
        const Piece word = bareWord();
        return {"O " + word.text + comment(), word.value + "."};
    }

    QByteArray comment()
    {
        if (in.below(4) != 3)
            return QByteArray();
        // Quotes in a comment open nothing.
        return " # c %s '\"`\n";
    }

    bool canNest() { return ++substitutions <= 3; }

    // A word in a command: field splitting and globs apply.
    Piece bareWord()
    {
        Piece word;
        const int segments = 1 + int(in.below(2));
        for (int i = 0; i < segments; ++i) {
            Piece piece;
            switch (in.below(7)) {
            case 0:
                piece = {"%s", name};
                break;
            case 1:
                piece = {"'1%s'", "1" + name};
                break;
            case 2:
                piece = {"\\%s", name};
                break;
            case 3: {
                const Piece inside = doubleQuoted();
                piece = {'"' + inside.text + '"', inside.value};
                break;
            }
            case 4:
                // Never followed by a letter, which would keep it as written.
                piece = {"%root/", rootValue + "/"};
                break;
            case 5:
                // "#" inside a word starts no comment.
                piece = {"1#", "1#"};
                break;
            default:
                piece = {"1", "1"};
                break;
            }
            word.text += piece.text;
            word.value += piece.value;
        }
        return word;
    }

    // The value of an assignment: a word, or a substitution unquoted.
    Piece assignedWord()
    {
        switch (in.below(3)) {
        case 0:
            if (canNest()) {
                const Piece inner = innerCommand();
                return {"$(" + inner.text + ")", inner.value};
            }
            break;
        case 1:
            if (canNest()) {
                const Piece inner = innerCommand();
                return {'`' + backquoted(inner.text, false) + '`', inner.value};
            }
            break;
        default:
            break;
        }
        return bareWord();
    }

    // The text between double quotes.
    Piece doubleQuoted()
    {
        Piece result;
        const int segments = 1 + int(in.below(2));
        for (int i = 0; i < segments; ++i) {
            switch (in.below(6)) {
            case 0:
                if (canNest()) {
                    const Piece inner = innerCommand();
                    result.text += "$(" + inner.text + ")";
                    result.value += inner.value;
                    continue;
                }
                break;
            case 1:
                if (canNest()) {
                    const Piece inner = innerCommand();
                    result.text += '`' + backquoted(inner.text, in.below(2) == 0) + '`';
                    result.value += inner.value;
                    continue;
                }
                break;
            case 2: {
                // A backslash escapes only $ ` " \ and the line feed here, and
                // is kept before any other character.
                const char first = name.at(0);
                const bool escapes = first == '$' || first == '`' || first == '"' || first == '\\'
                        || first == '\n';
                result.text += "\\%s";
                result.value += escapes ? name : "\\" + name;
                continue;
            }
            case 3:
                result.text += " 2";
                result.value += " 2";
                continue;
            case 4:
                result.text += "%root/";
                result.value += rootValue + "/";
                continue;
            default:
                break;
            }
            result.text += "%s";
            result.value += name;
        }
        return result;
    }

    // A command written between backquotes: the shell takes one backslash
    // away before \ ` $ and, when the backquotes stand in double quotes and
    // the writer chose to escape them, before ".
    static QByteArray backquoted(const QByteArray &command, bool escapeQuotes)
    {
        QByteArray text;
        for (const char c : command) {
            if (c == '\\' || c == '`' || c == '$' || (escapeQuotes && c == '"'))
                text += '\\';
            text += c;
        }
        return text;
    }

    fuzz::Input in;
    const QByteArray name;
    int substitutions = 0;
};

struct ShellRun
{
    QByteArray output; // standard output and error
    int status = -1; // exit status; -1 when killed or not started
    bool finished = true;
};

// Runs "/bin/sh -c <prelude><command>" in the work folder with standard
// input from /dev/null, for at most five seconds.
ShellRun runShell(const QByteArray &command)
{
    ShellRun run;
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        fuzz::fail("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 2);
    const QByteArray folder = QFile::encodeName(work);
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that a runaway subshell can be stopped too.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    const QByteArray script = prelude + command;
    const QByteArray path = "PATH=" + emptyPath;
    const QByteArray mark = "M=" + QFile::encodeName(marker);
    char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                    const_cast<char *>(script.constData()), nullptr};
    char *envp[] = {const_cast<char *>(path.constData()), const_cast<char *>(mark.constData()),
                    const_cast<char *>("LC_ALL=C"), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(channel[1]);
    if (spawned != 0) {
        ::close(channel[0]);
        fuzz::fail("/bin/sh does not start");
    }

    int waited = 0;
    char buffer[4096];
    for (;;) {
        pollfd readable{channel[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, 100);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            waited += 100;
            if (waited < 5000)
                continue;
            run.finished = false;
            ::kill(-pid, SIGKILL);
            break;
        }
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got > 0)
            run.output.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (run.finished && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

QByteArray shown(const QByteArray &bytes)
{
    return "[" + bytes.toPercentEncoding(" /=,.:") + "]";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QString home = fuzz::privateHome();
    work = home + QStringLiteral("/work");
    marker = home + QStringLiteral("/ran");
    emptyPath = QFile::encodeName(home + QStringLiteral("/nothing"));
    QDir().mkpath(work);
    QDir().mkpath(QFile::decodeName(emptyPath));
    // A file for an unquoted glob to find.
    fuzz::writeFileOrDie(work + QStringLiteral("/glob"), QByteArray());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const QByteArray choices = in.until('\0');
    QByteArray name = in.rest();
    name.replace('\0', QByteArray());

    Grammar grammar(choices, name);
    const Piece expected = grammar.command();
    RunnerVariables variables;
    variables.set(QStringLiteral("%s"), fromBytes(name));
    variables.set(QStringLiteral("%root"), fromBytes(rootValue));
    const QByteArray built = toBytes(substituteVariables(fromBytes(expected.text), variables));

    QFile::remove(marker);
    const ShellRun run = runShell(built);
    const QByteArray detail = "template " + shown(expected.text) + "\nname " + shown(name)
            + "\ncommand " + shown(built) + "\nexpected " + shown(expected.value + '\0')
            + "\nprinted " + shown(run.output) + "\nstatus " + QByteArray::number(run.status);
    fuzz::check(run.finished, "the shell did not finish", detail);
    fuzz::check(!QFile::exists(marker), "the name ran a command", detail);
    fuzz::check(run.status == 0 && run.output == expected.value + '\0',
                "the shell did not get the name as written", detail);
    return 0;
}
