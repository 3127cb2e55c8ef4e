// The wildcard matcher of file types and hidden names, against fnmatch(3) with
// flags 0, which it promises to follow: "*", "?", bracket expressions with
// ranges, classes and negation, "\" escapes. Compared on ASCII patterns and
// names (the C locale's fnmatch is byte-wise there); equivalence classes and
// collating symbols, which the matcher does not promise, and ranges that end in
// a class, which POSIX leaves undefined, are skipped.
// Input: pattern, NUL, name.
#include "fuzzsupport.h"

#include "common/pathutil.h"

#include <fnmatch.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    QByteArray pattern = in.until('\0');
    QByteArray name = in.rest();
    for (QByteArray *bytes : {&pattern, &name}) {
        for (char &c : *bytes) {
            c = char(c & 0x7f);
            if (c == 0)
                return 0;
        }
    }
    // Equivalence classes and collating symbols are not promised; a class as
    // the end of a range is undefined in POSIX.
    if (pattern.contains("[=") || pattern.contains("[.") || pattern.contains("-[:"))
        return 0;
    // "[:" that starts no known class: fnmatch takes its characters as set
    // members where the matcher refuses the pattern (see
    // fuzz/pending/wildcard/). Left out, unless pending checks are asked
    // for, so that a campaign looks further.
    static const char *const classes[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                          "lower", "print", "punct", "space", "upper", "xdigit"};
    for (qsizetype at = fuzz::pendingChecks() ? -1 : pattern.indexOf("[:"); at >= 0;
         at = pattern.indexOf("[:", at + 1)) {
        bool known = false;
        for (const char *cls : classes)
            known = known || pattern.mid(at + 2).startsWith(QByteArray(cls) + ":]");
        if (!known)
            return 0;
    }

    const bool ours = wildcardMatch(QString::fromLatin1(pattern), QString::fromLatin1(name));
    const bool theirs = fnmatch(pattern.constData(), name.constData(), 0) == 0;
    fuzz::check(ours == theirs, "the wildcard matcher differs from fnmatch(3)",
                "pattern [" + pattern.toPercentEncoding() + "] name [" + name.toPercentEncoding()
                        + "]: ours " + (ours ? "matches" : "does not match") + ", fnmatch "
                        + (theirs ? "matches" : "does not match"));
    return 0;
}
