// Building shell commands without any window: splitting a command text, the
// runner's variable table, the quoting context at a place of a command, and
// substitution. What the shell makes of a built command is checked through
// real shells (dash as /bin/sh, and bash where installed): every name arrives
// as one argument, byte for byte, and nothing else runs.
#include "common/encoding.h"
#include "common/shellcommand.h"
#include "modules/action.h"
#include "recordinglauncher.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Two shell functions before each command: P prints each argument followed
// by a NUL byte, O prints its first argument followed by "." (so that a
// command substitution keeps trailing line feeds).
const QByteArray prelude = "P() { for a do printf '%s' \"$a\"; printf '\\000'; done; }; "
                           "O() { printf '%s.' \"$1\"; }; ";

// The outcome of one shell run. status stays -1 unless the shell was started and exited normally.
struct ShellRun
{
    int status = -1;
    // One entry per argument P printed, split at the NUL bytes.
    QList<QByteArray> arguments; // what P printed
};

// Runs "<shell> -c <prelude><command>" in folder. The shell is started with
// posix_spawn, which does not copy the test program's pages as fork does: a
// sanitizer build is large, and the tables below start some 1500 shells.
ShellRun runShell(const QByteArray &shell, const QByteArray &command, const QString &folder)
{
    ShellRun result;
    int channel[2];
    // O_CLOEXEC keeps both pipe ends out of the shell; the adddup2 below gives it only the write
    // end, as its standard output. If the pipe fails, the result stays at status -1 with no
    // arguments.
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return result;
    const QByteArray script = prelude + command;
    const QByteArray where = QFile::encodeName(folder);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
    ::posix_spawn_file_actions_addchdir_np(&actions, where.constData());
    // argv[0] is "sh" whichever shell binary is started.
    char *const argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                          const_cast<char *>(script.constData()), nullptr};
    pid_t pid = -1;
    // A failed spawn leaves pid at -1. The read loop still ends, because the write end is closed
    // next.
    if (::posix_spawn(&pid, shell.constData(), &actions, nullptr, argv, environ) != 0)
        pid = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    QByteArray output;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got > 0)
            output.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    // A shell killed by a signal keeps status -1, which fails every comparison with 0.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    // P ends each argument with a NUL byte, so one trailing NUL is dropped before splitting:
    // "a\0b\0" becomes "a\0b", then {"a", "b"}.
    if (output.endsWith('\0'))
        output.chop(1);
    // An empty output splits into one empty argument, which is right only when P ran. For example,
    // P "" prints "\0", which becomes "" and then {""}. Without "P " in the command, nothing is
    // printed and the list stays empty.
    if (!output.isEmpty() || command.contains("P "))
        result.arguments = output.split('\0');
    return result;
}

// /bin/sh is always tested; bash is added only where /bin/bash exists.
QList<QByteArray> shells()
{
    QList<QByteArray> found{QByteArrayLiteral("/bin/sh")};
    if (QFile::exists(QStringLiteral("/bin/bash")))
        found.append(QByteArrayLiteral("/bin/bash"));
    return found;
}

// The places a module may give a name, each with what P prints for it
// ("{}" stands for the name).
struct Place
{
    const char *label;
    const char *command;
    // One expected argument per entry, with "{}" replaced by the name. Each O adds a ".", so rows
    // passing through one O expect "{}." and the nested backquotes expect "{}..".
    QList<QByteArray> printed;
};

const QList<Place> &places()
{
    // In the "after #" rows the name lies in a comment, so only "ok" may be printed. A name
    // holding a line feed would end the comment, and the rows check that it does not.
    static const QList<Place> list{
            {"bare", "P %s", {"{}"}},
            {"double quotes", "P \"%s\"", {"{}"}},
            {"single quotes", "P '%s'", {"{}"}},
            {"after a backslash", "P \\%s", {"{}"}},
            {"substitution", "P \"$(O %s)\"", {"{}."}},
            {"double quotes in a substitution", "P \"$(O \"%s\")\"", {"{}."}},
            {"backquotes", "P \"`O %s`\"", {"{}."}},
            {"double quotes in backquotes", "P \"`O \"%s\"`\"", {"{}."}},
            {"single quotes in backquotes", "P \"`O '%s'`\"", {"{}."}},
            {"backslash in backquotes", "P \"`O \\%s`\"", {"{}."}},
            {"backquotes in backquotes", "P \"`O \\\"\\`O %s\\`\\\"`\"", {"{}.."}},
            {"after #", "P ok # %s", {"ok"}},
            {"after # in backquotes", "P \"`O ok # %s\n`\"", {"ok."}},
    };
    return list;
}

QList<QByteArray> expectedFor(const Place &place, const QByteArray &name)
{
    QList<QByteArray> expected;
    // The argument is taken by value, so replace changes a copy and never the static table.
    for (QByteArray argument : place.printed)
        expected.append(argument.replace("{}", name));
    return expected;
}

// A name that tries to run "touch pwned" (or breaks the command) in every way
// the quoting could fail.
struct Name
{
    const char *label;
    QByteArray bytes;
};

const QList<Name> &hostileNames()
{
    // Each name is given in every place and through every shell. A name arrives unchanged only if
    // its quoting held.
    static const QList<Name> list{
            {"line feed and comment", "x\ntouch pwned #"},
            {"command substitution", "$(touch pwned)"},
            {"backquotes", "`touch pwned`"},
            {"lone backquote", "a`b"},
            {"two backslashes", "a\\\\b"},
            {"backslash at the end", "a\\"},
            {"backslash first", "\\$(touch pwned)"},
            {"single quote", "it's ; touch pwned"},
            {"double quotes", "say \"hi\"; touch pwned"},
            {"dollar", "$HOME$1${x}"},
            {"line feed first", "\nx"},
            {"line feed last", "x\n"},
            {"hash first", "#x"},
            {"blanks and globs", " a  * ?"},
            {"UTF-8", "caf\xc3\xa9 \xe2\x82\xac"},
            {"Latin-1", "caf\xe9 \xff"},
            {"everything", "'\"`$\\\n#;&|<>(){}"},
    };
    return list;
}

// runShell runs the shell in the work folder, so a name that managed to run "touch pwned" leaves a
// "pwned" file there.
bool pwned(const QString &folder)
{
    return QFile::exists(folder + QStringLiteral("/pwned"));
}

} // namespace

class TestShellCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void splitting_data();
    void splitting();
    void variableTable();
    void shellContext_data();
    void shellContext();
    void quoting_data();
    void quoting();
    void substitution_data();
    void substitution();
    void cdArgument_data();
    void cdArgument();

    void namesThroughTheShell_data();
    void namesThroughTheShell();
    void randomNamesThroughTheShell();
    void valuesAreNotSearchedAgain_data();
    void valuesAreNotSearchedAgain();

private:
    // One folder serves every row, so init removes any "pwned" file before each row.
    QTemporaryDir work;
};

void TestShellCommand::init()
{
    QVERIFY(work.isValid());
    QFile::remove(work.filePath(QStringLiteral("pwned")));
}

void TestShellCommand::splitting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("commands");

    // Commands split at ";" with surrounding blanks trimmed. A backslash right after a ";" keeps
    // the separator in the command.
    QTest::newRow("two commands") << QStringLiteral("make; make install")
                                  << QStringList{QStringLiteral("make"),
                                                 QStringLiteral("make install")};
    QTest::newRow("escaped separator stays") << QStringLiteral("echo a;\\ echo b")
                                             << QStringList{QStringLiteral("echo a;\\ echo b")};
    QTest::newRow("blanks and trailing separator")
            << QStringLiteral("  ls  ;") << QStringList{QStringLiteral("ls")};
    // A trailing separator adds no command, but an empty command between two separators is kept as
    // an empty string.
    QTest::newRow("empty command between separators")
            << QStringLiteral("a;;b")
            << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    // Empty or blank text gives one empty command, never an empty list.
    QTest::newRow("empty text") << QString() << QStringList{QString()};
    QTest::newRow("only blanks") << QStringLiteral(" \t\n") << QStringList{QString()};
    QTest::newRow("only a separator") << QStringLiteral(";") << QStringList{QString()};
    QTest::newRow("escape at the end")
            << QStringLiteral("echo a;\\") << QStringList{QStringLiteral("echo a;\\")};
    QTest::newRow("escaped then plain")
            << QStringLiteral("sed s/a/b/;\\ x; ls -l ;  pwd")
            << QStringList{QStringLiteral("sed s/a/b/;\\ x"), QStringLiteral("ls -l"),
                           QStringLiteral("pwd")};
    // A backslash before the ";" does not escape it; the backslash stays at the end of the first
    // command.
    QTest::newRow("backslash before the separator is no escape")
            << QStringLiteral("a\\;b") << QStringList{QStringLiteral("a\\"), QStringLiteral("b")};
    // U+00A0 counts as a blank and is trimmed; U+0085 does not and stays.
    QTest::newRow("no-break space is blank")
            << QStringLiteral("\u00a0cmd\u00a0;\u00a0") << QStringList{QStringLiteral("cmd")};
    QTest::newRow("U+0085 is not blank")
            << QStringLiteral("\u0085cmd") << QStringList{QStringLiteral("\u0085cmd")};
}

void TestShellCommand::splitting()
{
    QFETCH(QString, text);
    QFETCH(QStringList, commands);
    QCOMPARE(splitCommands(text), commands);
}

// Names match whatever their case: setting "%root" after "%Root" replaces the value and keeps the
// count at 1. An unset name reads as an empty string. Removing the per-item names drops "%s" but
// keeps "%root", which only the per-action removal clears.
void TestShellCommand::variableTable()
{
    RunnerVariables variables;
    QVERIFY(variables.isEmpty());
    variables.set(QStringLiteral("%Root"), QStringLiteral("/a"));
    QCOMPARE(variables.value(QStringLiteral("%ROOT")), QStringLiteral("/a"));
    variables.set(QStringLiteral("%root"), QStringLiteral("/b"));
    QCOMPARE(variables.count(), 1);
    QCOMPARE(variables.value(QStringLiteral("%root")), QStringLiteral("/b"));
    QCOMPARE(variables.value(QStringLiteral("%s")), QString());
    variables.set(QStringLiteral("%s"), QStringLiteral("x"));
    variables.remove(perItemVariables());
    QVERIFY(!variables.contains(QStringLiteral("%s")));
    QVERIFY(variables.contains(QStringLiteral("%root")));
    variables.remove(perActionVariables());
    QVERIFY(variables.isEmpty());
}

void TestShellCommand::shellContext_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("context");
    QTest::newRow("bare") << QStringLiteral("ls X") << int(ShellContext::Bare);
    QTest::newRow("single") << QStringLiteral("ls 'a X") << int(ShellContext::SingleQuoted);
    QTest::newRow("double") << QStringLiteral("ls \"a X") << int(ShellContext::DoubleQuoted);
    QTest::newRow("closed") << QStringLiteral("ls 'a' \"b\" X") << int(ShellContext::Bare);
    QTest::newRow("double in single") << QStringLiteral("ls '\"' X") << int(ShellContext::Bare);
    QTest::newRow("escaped quote") << QStringLiteral("ls \\' X") << int(ShellContext::Bare);
    QTest::newRow("escaped in double")
            << QStringLiteral("ls \"a\\\" X") << int(ShellContext::DoubleQuoted);
    // A backslash inside single quotes is literal, so the quote closes and X is bare.
    QTest::newRow("backslash in single") << QStringLiteral("ls 'a\\' X") << int(ShellContext::Bare);
    // Command substitution starts a command of its own, in double quotes too.
    QTest::newRow("substitution in double")
            << QStringLiteral("echo \"$(basename X") << int(ShellContext::Bare);
    QTest::newRow("after the substitution")
            << QStringLiteral("echo \"$(basename a) X") << int(ShellContext::DoubleQuoted);
    QTest::newRow("parentheses inside")
            << QStringLiteral("echo \"$(f (a) X") << int(ShellContext::Bare);
    QTest::newRow("quotes inside")
            << QStringLiteral("echo \"$(cat 'X") << int(ShellContext::SingleQuoted);
    QTest::newRow("backquotes in double")
            << QStringLiteral("echo \"`cat X") << int(ShellContext::Bare);
    QTest::newRow("after backquotes")
            << QStringLiteral("echo \"`cat a` X") << int(ShellContext::DoubleQuoted);
}

void TestShellCommand::shellContext()
{
    QFETCH(QString, command);
    QFETCH(int, context);
    // The context is asked for at the first 'X' in the command.
    QCOMPARE(int(shellContextAt(command, command.indexOf(QLatin1Char('X')))), context);
}

void TestShellCommand::quoting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("quoted");
    const int bare = int(ShellContext::Bare);
    const int single = int(ShellContext::SingleQuoted);
    const int dbl = int(ShellContext::DoubleQuoted);
    // A value made only of these characters is left unquoted, even in bare context.
    QTest::newRow("safe") << QStringLiteral("/a/b_c.d+e,f:g@h%i=j-k") << bare
                          << QStringLiteral("/a/b_c.d+e,f:g@h%i=j-k");
    QTest::newRow("safe in quotes") << QStringLiteral("/a/b") << dbl << QStringLiteral("/a/b");
    QTest::newRow("blank") << QStringLiteral("/my dir") << bare << QStringLiteral("'/my dir'");
    QTest::newRow("semicolon") << QStringLiteral("x;rm -rf ~") << bare
                               << QStringLiteral("'x;rm -rf ~'");
    // A bare value with a quote is wrapped in single quotes, with each quote written as '\''.
    // Inside single quotes only the '\'' replacement is added.
    QTest::newRow("quote bare") << QStringLiteral("it's") << bare << QStringLiteral("'it'\\''s'");
    QTest::newRow("quote in single")
            << QStringLiteral("it's") << single << QStringLiteral("it'\\''s");
    QTest::newRow("specials in double")
            << QStringLiteral("a\"$b`c\\d e") << dbl << QStringLiteral("a\\\"\\$b\\`c\\\\d e");
    QTest::newRow("single quote in double")
            << QStringLiteral("it's") << dbl << QStringLiteral("it's");
}

void TestShellCommand::quoting()
{
    QFETCH(QString, value);
    QFETCH(int, context);
    QFETCH(QString, quoted);
    QCOMPARE(shellQuoted(value, ShellContext(context)), quoted);
}

void TestShellCommand::substitution_data()
{
    QTest::addColumn<QString>("command");
    // The loop below reads pairs while i + 1 is in range, so a trailing name without a value is
    // ignored.
    QTest::addColumn<QStringList>("variables"); // name, value, name, value...
    QTest::addColumn<QString>("result");
    const QStringList root{QStringLiteral("%root"), QStringLiteral("/p/demo"),
                           QStringLiteral("%project"), QStringLiteral("demo")};
    QTest::newRow("root and project") << QStringLiteral("cd %root && make %project") << root
                                      << QStringLiteral("cd /p/demo && make demo");
    // A name followed by a letter is not replaced ("%rootdir" stays), but "_" ends the name, so
    // "%root_x" becomes "/p/demo_x".
    QTest::newRow("letter behind stays") << QStringLiteral("echo %rootdir %root_x %root") << root
                                         << QStringLiteral("echo %rootdir /p/demo_x /p/demo");
    QTest::newRow("unset stays") << QStringLiteral("echo %path %oldpath") << root
                                 << QStringLiteral("echo %path %oldpath");
    // A name with an empty value is left in the command as written.
    QTest::newRow("empty value stays")
            << QStringLiteral("echo %path") << QStringList{QStringLiteral("%path"), QString()}
            << QStringLiteral("echo %path");
    // The upper-case "%ROOT" in the command is left untouched, even though the table's lookups
    // ignore case.
    QTest::newRow("names are lower case")
            << QStringLiteral("echo %ROOT") << root << QStringLiteral("echo %ROOT");
    QTest::newRow("%s left for the file name")
            << QStringLiteral("lpr %s") << root << QStringLiteral("lpr %s");
    QTest::newRow("quoted by place")
            << QStringLiteral("touch %root/a \"%root/b\" '%root/c'")
            << QStringList{QStringLiteral("%root"), QStringLiteral("/my dir")}
            << QStringLiteral("touch '/my dir'/a \"/my dir/b\" '/my dir/c'");
    // The value of "%print" is put in unquoted, and its own "%s" is left for the file name.
    QTest::newRow("command values are not quoted")
            << QStringLiteral("%print")
            << QStringList{QStringLiteral("%print"), QStringLiteral("lpr -P x %s")}
            << QStringLiteral("lpr -P x %s");
    // A value brought in by an earlier name is searched by the later names.
    QTest::newRow("later names search earlier values")
            << QStringLiteral("%openwith")
            << QStringList{QStringLiteral("%openwith"), QStringLiteral("xv %root/%s"),
                           QStringLiteral("%root"), QStringLiteral("/p q")}
            << QStringLiteral("xv '/p q'/%s");
    // "new name" is quoted because it holds a blank; "f" needs no quotes.
    QTest::newRow("per-item names first")
            << QStringLiteral("mv %rename %newfile")
            << QStringList{QStringLiteral("%rename"), QStringLiteral("new name"),
                           QStringLiteral("%newfile"), QStringLiteral("f")}
            << QStringLiteral("mv 'new name' f");
    // Inside "$(...)" the value is in bare context and single-quoted; in plain double quotes it is
    // left unquoted, as nothing in it is special there.
    QTest::newRow("substitution inside double quotes")
            << QStringLiteral("echo \"$(basename %s)\" \"%s\"")
            << QStringList{QStringLiteral("%s"), QStringLiteral("a b;rm x")}
            << QStringLiteral("echo \"$(basename 'a b;rm x')\" \"a b;rm x\"");
    // A backslash before a name escapes the value's first character; the
    // rest is quoted as ever, never opened to the shell.
    QTest::newRow("after a backslash")
            << QStringLiteral("cat \\%s")
            << QStringList{QStringLiteral("%s"), QStringLiteral("a;id;#")}
            << QStringLiteral("cat \\a';id;#'");
    QTest::newRow("quote after a backslash")
            << QStringLiteral("cat \\%s")
            << QStringList{QStringLiteral("%s"), QStringLiteral("';id;#")}
            << QStringLiteral("cat \\'';id;#'");
    // In double quotes the backslash of the command escapes "$", and each other special character
    // of the value gets its own backslash.
    QTest::newRow("after a backslash in double quotes")
            << QStringLiteral("echo \"\\%s\"")
            << QStringList{QStringLiteral("%s"), QStringLiteral("$(id)`id`")}
            << QStringLiteral("echo \"\\$(id)\\`id\\`\"");
    QTest::newRow("safe value after a backslash")
            << QStringLiteral("cat \\%s")
            << QStringList{QStringLiteral("%s"), QStringLiteral("a.txt")}
            << QStringLiteral("cat \\a.txt");
    QTest::newRow("value holding the name is not searched again")
            << QStringLiteral("echo %path")
            << QStringList{QStringLiteral("%path"), QStringLiteral("/a/%path")}
            << QStringLiteral("echo /a/%path");
}

void TestShellCommand::substitution()
{
    QFETCH(QString, command);
    QFETCH(QStringList, variables);
    QFETCH(QString, result);
    RunnerVariables table;
    for (int i = 0; i + 1 < variables.size(); i += 2)
        table.set(variables.at(i), variables.at(i + 1));
    QCOMPARE(substituteVariables(command, table), result);
}

// The folder is read from the text after "$cd", with variables substituted unquoted, so
// "%path/sub" gives "/a b;c/sub". Without "$cd" the folder is empty.
void TestShellCommand::cdArgument_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("folder");
    QTest::newRow("word after") << QStringLiteral("$cd /tmp") << QStringLiteral("/tmp");
    QTest::newRow("variables, not quoted")
            << QStringLiteral("$cd %path/sub") << QStringLiteral("/a b;c/sub");
    QTest::newRow("inside a word") << QStringLiteral("mount $cdrom") << QStringLiteral("om");
    QTest::newRow("nothing after") << QStringLiteral("$cd") << QString();
    QTest::newRow("no $cd") << QStringLiteral("cd /tmp") << QString();
}

void TestShellCommand::cdArgument()
{
    QFETCH(QString, command);
    QFETCH(QString, folder);
    RunnerVariables table;
    table.set(QStringLiteral("%path"), QStringLiteral("/a b;c"));
    // The qualification reaches the free function, which the slot of the same name would otherwise
    // hide.
    QCOMPARE(::cdArgument(command, table), folder);
}

void TestShellCommand::namesThroughTheShell_data()
{
    QTest::addColumn<QByteArray>("shell");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("name");
    // One row for each shell, place and name. With bash present that is 2 × 13 × 17 = 442 rows.
    for (const QByteArray &shell : shells()) {
        for (const Place &place : places()) {
            for (const Name &name : hostileNames()) {
                QTest::addRow("%s, %s, %s", shell.constData(), place.label, name.label)
                        << shell << QString::fromLatin1(place.command) << name.bytes;
            }
        }
    }
}

void TestShellCommand::namesThroughTheShell()
{
    QFETCH(QByteArray, shell);
    QFETCH(QString, command);
    QFETCH(QByteArray, name);
    // A row carries only the command text, so its place is found again by text to get the expected
    // arguments; each place has a different command.
    const Place *place = nullptr;
    for (const Place &each : places()) {
        if (QLatin1String(each.command) == command)
            place = &each;
    }
    QVERIFY(place);
    RunnerVariables variables;
    // The name goes through fromBytes and the built command through toBytes. Since the expected
    // arguments use the original bytes, including the invalid UTF-8 0xFF, the conversion has to
    // give back exactly those bytes.
    variables.set(QStringLiteral("%s"), fromBytes(name));
    const QString built = substituteVariables(command, variables);
    const ShellRun run = runShell(shell, toBytes(built), work.path());
    // A quoting fault that breaks the syntax makes the shell exit with a non-zero status and fails
    // the row here.
    QCOMPARE(run.status, 0);
    QCOMPARE(run.arguments, expectedFor(*place, name));
    QVERIFY(!pwned(work.path()));
}

// Names drawn at random from the characters that matter to the shell, in
// every place, through every shell.
void TestShellCommand::randomNamesThroughTheShell()
{
    // The alphabet includes "%" and "s", so a random name can contain "%s" and show that a value
    // is not searched again. It also includes UTF-8 and a lone 0xFF byte.
    const QByteArray alphabet("\n#`$()\\'\" ;&|<>*?~{}[]=%sa\xc3\xa9\xff");
    // A fixed seed draws the same 40 names on every run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 40; ++round) {
        QByteArray name;
        // bounded(10) gives 0 to 9, so each name has 1 to 10 characters.
        const int length = 1 + int(random.bounded(10));
        for (int i = 0; i < length; ++i)
            name += alphabet.at(int(random.bounded(int(alphabet.size()))));
        RunnerVariables variables;
        variables.set(QStringLiteral("%s"), fromBytes(name));
        for (const QByteArray &shell : shells()) {
            for (const Place &place : places()) {
                const QString built = substituteVariables(QLatin1String(place.command), variables);
                const ShellRun run = runShell(shell, toBytes(built), work.path());
                // The failure message percent-encodes both the name and the built command, so line
                // feeds, NULs and high bytes stay readable.
                const QByteArray where = shell + ", " + place.label + ", name "
                        + name.toPercentEncoding() + ": " + toBytes(built).toPercentEncoding();
                QVERIFY2(run.status == 0, where.constData());
                QVERIFY2(run.arguments == expectedFor(place, name), where.constData());
                QVERIFY2(!pwned(work.path()), where.constData());
            }
        }
    }
}

void TestShellCommand::valuesAreNotSearchedAgain_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("openWith");
    QTest::addColumn<QStringList>("printed");
    const QString root = QStringLiteral("/the root");
    // Each file name looks like, or holds, a variable name. It must be printed exactly as given,
    // never replaced a second time.
    for (const char *name : {"%root", "%s", "%path%s", "a%s.txt"}) {
        const QString file = QLatin1String(name);
        QTest::addRow("file %s", name)
                << QStringLiteral("P %s %root \"%path\" %project") << file << root << QString()
                << QStringList{file, root, QStringLiteral("/p"), QStringLiteral("proj")};
        // The user's own command is searched for the names after it, and
        // its "%s" is the file name.
        QTest::addRow("file %s, typed command", name)
                << QStringLiteral("%openwith") << file << root << QStringLiteral("P %s %root")
                << QStringList{file, root};
    }
    // A root value holding "%s" and "%path" must come out as written, while the "%s" of the typed
    // command still becomes the file name.
    QTest::newRow("a root that holds a name")
            << QStringLiteral("P %root %s") << QStringLiteral("x") << QStringLiteral("/r%s%path")
            << QStringLiteral("P %s")
            << QStringList{QStringLiteral("/r%s%path"), QStringLiteral("x")};
}

// From the runner's substitution through Action::execute to the shell.
void TestShellCommand::valuesAreNotSearchedAgain()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QString, root);
    QFETCH(QString, openWith);
    QFETCH(QStringList, printed);
    RunnerVariables variables;
    variables.set(QStringLiteral("%s"), name);
    variables.set(QStringLiteral("%root"), root);
    variables.set(QStringLiteral("%path"), QStringLiteral("/p"));
    variables.set(QStringLiteral("%project"), QStringLiteral("proj"));
    variables.set(QStringLiteral("%openwith"), openWith);

    RecordingLauncher launcher;
    const QString cwd = QDir::currentPath();
    // The runner's variables are substituted into the command first; execute then uses the work
    // folder and the file name. The recording launcher keeps the resulting start instead of
    // running it.
    Action action(command, QStringLiteral("x"), QString(), true);
    action.setCommand(substituteVariables(action.command(), variables));
    QVERIFY(action.execute(work.path(), name));
    // The working directory is put back after execute, so every row starts from the same one.
    QDir::setCurrent(cwd);
    QCOMPARE(launcher.detached.size(), 1);
    // The recorded command is run by /bin/sh in the work folder, and the arguments P prints are
    // compared byte for byte with the expected values.
    const ShellRun run = runShell("/bin/sh", toBytes(launcher.detached.at(0).command), work.path());
    QCOMPARE(run.status, 0);
    QList<QByteArray> expected;
    for (const QString &argument : std::as_const(printed))
        expected.append(toBytes(argument));
    QCOMPARE(run.arguments, expected);
}

QTEST_GUILESS_MAIN(TestShellCommand)
#include "tst_shellcommand.moc"
