#!/usr/bin/env python3
"""The dialog models take their session: fails when a file of a model folder
calls a free accessor of the context in force.

Usage: free_accessors.py ROOT [FOLDER...]

A model is given the session it works in (the order-entry host's Context(),
the item or group it acts on, a context handed to its constructor) and
reaches the protocol, the order host, the lists and the other dialogs
through it. A free accessor (ProtocolServices(), OrderHost(), ...) reaches
instead whatever context happens to be in force, which hides the input and
ties the model to one process-wide session. The program's own parts (the
clock, the system log, the message boxes: core/ProgramParts.h) are the same
for every session and stay free calls.

A free call is one of the names below followed by "(", not a member's
(after ".", "->" or "X::") and not a declaration (after a type name);
comments and string literals are left out. The folders are ROOT-relative,
the model folders below by default.
"""
import os
import re
import sys

FOLDERS = ("orders/model", "admin/model", "documents/model")

NAMES = (
    "SessionContext", "MainServices", "ProtocolServices", "CurrentSession", "MarketHost",
    "MarketDesk", "OrderHost", "OrderDialogs", "OrderEntryDialogs", "AdminDialogs", "AccountDialogs",
    "SecurityDialogs", "MessageDialogs", "ReportDialogs", "TradingLists", "MpriceList", "NtradeList",
    "CommandList", "ChartLists",
)
CALL = re.compile(r"\b(" + "|".join(NAMES) + r")\s*\(")
ENDINGS = (".h", ".cpp")


def strip(text):
    """The text without comments and with empty string and character literals,
    line breaks kept so that line numbers stay."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def free_call(line, start):
    """Whether the name found at start is called free rather than as a member
    or declared."""
    before = line[:start].rstrip()
    if before.endswith((".", "->")):
        return False
    if before.endswith("::"):
        # ::Name() is the global one, free; X::Name() is a member's.
        return not re.search(r"[\w>]\s*::$", before)
    # A type before the name declares it: "IOrderHost& OrderHost()".
    if re.search(r"(\w|>)\s*[&*]*$", before) and not re.search(r"\b(return|co_return|throw|case|else|do)$", before):
        return False
    return True


def calls(root, folder):
    found = []
    base = os.path.join(root, folder)
    for current, subfolders, names in os.walk(base):
        subfolders.sort()
        for name in sorted(names):
            if not name.endswith(ENDINGS):
                continue
            path = os.path.join(current, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = strip(f.read())
            for number, line in enumerate(text.split("\n"), 1):
                for m in CALL.finditer(line):
                    if free_call(line, m.start()):
                        found.append("%s:%d: %s()" % (os.path.relpath(path, root), number, m.group(1)))
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    root = argv[1]
    folders = argv[2:] or FOLDERS
    found = []
    for folder in folders:
        if not os.path.isdir(os.path.join(root, folder)):
            print("no folder %s under %s" % (folder, root))
            return 2
        found += calls(root, folder)
    for line in found:
        print(line + ": a free accessor of the context in force; take it from the session the model was given")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
