// The wildcard matcher of file types and hidden names, against fnmatch(3) with
// flags 0, which it promises to follow: "*", "?", bracket expressions with
// ranges, classes, "[.x.]", "[=x=]" and negation, "\" escapes, and the odd
// forms (unknown class names, unterminated brackets) as fnmatch reads them.
// Compared on ASCII patterns and names (the C locale's fnmatch is byte-wise
// there); ranges that end in a class, which POSIX leaves undefined, are
// skipped.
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
    // A class as the end of a range is undefined in POSIX.
    if (pattern.contains("-[:"))
        return 0;
    const bool ours = wildcardMatch(QString::fromLatin1(pattern), QString::fromLatin1(name));
    const bool theirs = fnmatch(pattern.constData(), name.constData(), 0) == 0;
    fuzz::check(ours == theirs, "the wildcard matcher differs from fnmatch(3)",
                "pattern [" + pattern.toPercentEncoding() + "] name [" + name.toPercentEncoding()
                        + "]: ours " + (ours ? "matches" : "does not match") + ", fnmatch "
                        + (theirs ? "matches" : "does not match"));
    return 0;
}
