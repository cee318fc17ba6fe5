#!/usr/bin/env bash
# Reads real ELF files of this machine with ofs-inspect and compares its
# answers with readelf, nm and c++filt: the executables of /usr/bin, the
# shared objects and objects of /usr/lib/x86_64-linux-gnu, the members of
# the static archives there and under /usr/lib/gcc (through the ar path),
# and C and C++ programs compiled here in several ways.
#
# Not part of CI: the files differ from machine to machine and the whole
# sweep takes minutes. It prints a summary and writes every difference to
# $OUT/differences.txt (default build/sweep).
#
#   INSPECT   the ofs-inspect to run (default build/release/inspect/ofs-inspect;
#             build/asan/inspect/ofs-inspect runs it under ASan and UBSan)
#   LIMIT     at most this many files of each class (default: all)
#   QUERIES   functions asked per file: by name, at the first and the last
#             byte, and one past the last (60)
#   TIMEOUT   seconds per run of ofs-inspect (60)
#   JOBS      runs at once (6)
#   CLASSES   space-separated subset of: programs bin so obj ar (default all)
set -euo pipefail
cd "$(dirname "$0")/.."
export INSPECT="${INSPECT:-build/release/inspect/ofs-inspect}"
export OUT="${OUT:-build/sweep}"
if [ ! -x "$INSPECT" ]; then
  echo "sweep: $INSPECT is not built" >&2
  exit 2
fi
mkdir -p "$OUT"
exec python3 - "$@" <<'PYTHON'
import bisect, concurrent.futures, os, re, subprocess, sys, tempfile

INSPECT = os.environ["INSPECT"]
OUT = os.environ["OUT"]
LIMIT = int(os.environ.get("LIMIT", "0")) or None
QUERIES = int(os.environ.get("QUERIES", "60"))
TIMEOUT = int(os.environ.get("TIMEOUT", "60"))
JOBS = int(os.environ.get("JOBS", "6"))
CLASSES = os.environ.get("CLASSES", "programs bin so obj ar").split()
ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:abort_on_error=0",
           UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")


def run(cmd, timeout=TIMEOUT, stdin=None):
    try:
        # Never the sweep's own standard input: ofs-inspect reads queries
        # from it when it is given none.
        p = subprocess.run(cmd, input=stdin if stdin is not None else b"", capture_output=True, timeout=timeout,
                           env=ENV)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return "timeout", "", ""
    except OSError as e:
        return "not run", "", str(e)


def is_elf64_le(path):
    try:
        with open(path, "rb") as f:
            head = f.read(20)
    except OSError:
        return False
    return len(head) == 20 and head[:6] == b"\x7fELF\x02\x01" and head[16] in (1, 2, 3)


def is_ar(path):
    try:
        with open(path, "rb") as f:
            return f.read(8) == b"!<arch>\n"
    except OSError:
        return False


# --- what readelf says -------------------------------------------------------

SECTION = re.compile(r"^\s*\[\s*(\d+)\]\s+(\S+)\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s")
SECTION_FLAGS = re.compile(r"^\s*\[\s*(\d+)\]\s+\S+\s+\S+\s+[0-9a-f]+\s+[0-9a-f]+\s+[0-9a-f]+\s+[0-9a-f]+\s+([A-Za-z]*)\s+\d+")
SEGMENT = re.compile(r"^\s*LOAD\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)")
SYMBOL = re.compile(r"^\s*\d+:\s+([0-9a-f]+)\s+(\d+|0x[0-9a-f]+)\s+(\S+)\s+(\S+)\s+\S+\s+(\S+)\s+(\S+)")
MEMBER = re.compile(r"^File: (.*)\((.*)\)$")


def split_members(text):
    """readelf output of an archive, one piece per member; one piece for a file."""
    pieces, name, lines = {}, None, []
    for line in text.splitlines():
        m = MEMBER.match(line)
        if m:
            if name is not None:
                pieces.setdefault(name, []).append(lines)
            name, lines = m.group(2), []
        else:
            lines.append(line)
    pieces.setdefault(name, []).append(lines)
    return pieces


def parse_sections(lines):
    out = []
    for line in lines:
        m = SECTION.match(line)
        if m and m.group(1) != "0":
            out.append((m.group(2), int(m.group(4), 16), int(m.group(6), 16)))
    return out


def parse_segments(lines):
    return [(int(m.group(2), 16), int(m.group(4), 16)) for m in map(SEGMENT.match, lines) if m]


def parse_allocatable(lines):
    """A relocatable object's stand-ins for LOAD segments: its allocatable
    sections, in order, as (address, size)."""
    out = []
    for line in lines:
        m, f = SECTION.match(line), SECTION_FLAGS.match(line)
        if m and f and m.group(1) != "0" and "A" in f.group(2):
            out.append((int(m.group(4), 16), int(m.group(6), 16)))
    return out


def parse_symbols(lines):
    """The defined functions and objects of .symtab (of .dynsym in a stripped
    file), as the example reader takes them; names without their version."""
    tables, table = {}, None
    for line in lines:
        if line.startswith("Symbol table "):
            table = tables.setdefault(line.split("'")[1], [])
        elif table is not None:
            table.append(line)
    syms = []
    for line in tables.get(".symtab", tables.get(".dynsym", [])):
        m = SYMBOL.match(line)
        if not m:
            continue
        value, size, kind, ndx, name = int(m.group(1), 16), m.group(2), m.group(3), m.group(5), m.group(6)
        name = name.split("@")[0]
        size = int(size, 16) if size.startswith("0x") else int(size)
        if ndx in ("UND", "ABS", "COM") or not ndx.isdigit():
            continue
        if kind in ("FUNC", "OBJECT", "IFUNC"):
            syms.append((name, value, size, kind))
    return syms


# --- what ofs-inspect says ---------------------------------------------------

LISTED = re.compile(r"^  (.*?)\s*load (0x[0-9a-f]+)\s+run (0x[0-9a-f]+)\s+size (0x[0-9a-f]+)$")


def parse_inspect(text):
    r = {"sections": [], "loads": [], "symbol": {}, "address": {}, "symbols": None, "functions": None}
    block, last = None, None
    for line in text.splitlines():
        if line.startswith("sections: "):
            block = r["sections"]
        elif line.startswith("load sections: "):
            block = r["loads"]
        elif line.startswith("symbols: "):
            r["symbols"], block = int(line.split()[1]), None
        elif line.startswith("functions: "):
            r["functions"] = int(line.split()[1])
        elif block is not None and LISTED.match(line):
            m = LISTED.match(line)
            block.append((m.group(1), int(m.group(2), 16), int(m.group(4), 16)))
        elif line.startswith("symbol "):
            name, _, answer = line[7:].rpartition(": ")
            r["symbol"][name] = None if answer == "not found" else int(answer, 16)
        elif line.startswith("address "):
            address, _, answer = line[8:].partition(": ")
            last = {"name": None if answer == "no function" else answer}
            r["address"][int(address, 16)] = last
        elif line.startswith("  demangled: ") and last is not None:
            last["demangled"] = line[13:]
        elif line.startswith("  range: [") and last is not None:
            low, high = line[10:-1].split(", ")
            last["range"] = (int(low, 16), int(high, 16))
    return r


# --- the demangled names, in common form ------------------------------------

QUALIFIER = re.compile(r"\b(const|volatile|restrict)\b")
PHRASES = [("Virtual function table for ", "vtable for "), ("Virtual table table for ", "VTT for "),
           ("Typeinfo name for ", "typeinfo name for "), ("Typeinfo for ", "typeinfo for "),
           ("Initialization guard variable for ", "guard variable for "),
           ("Thread-local initialization routine for ", "TLS init function for "),
           ("Thread-local wrapper routine for ", "TLS wrapper function for "),
           ("<unnamed>", "(anonymous namespace)"), ("std::nullptr_t", "decltype(nullptr)")]
REJECTED = re.compile(r"^_ZL|[a-z0-9_]L[0-9]|^_ZT[hvcC]|^_ZGR|^_ZGT|Dv|DF|Do|Dx|Dw|CI[0-9]|(C[45]|D[3-68])[EIB]|"
                      r"U[0-9]+__vector|U[0-9]+__cl_vector")
# The compiler's clone suffixes (".cold", ".isra.0", ...) are no part of the
# mangling, and the demangler leaves such names as they are; objects, whose
# local symbols are kept, are full of them.
CLONE_SUFFIX = re.compile(r"\.(cold|hot|isra|constprop|part|lto_priv|localalias)(\.\d+)*(\.|$)")
TEMPLATE_PARAM = re.compile(r"\bT\d+\b")
LITERAL = re.compile(r"param#|decltype\(|typeof\(|sizeof|alignof|nullptr\b|\((bool|char|int|unsigned|long|short|"
                     r"signed|float|double|wchar_t|char16_t|char32_t|unsigned int|unsigned long)\)-?[0-9]")


def common_form(s):
    counted = "".join(sorted(m.group(1)[0] for m in QUALIFIER.finditer(s)))
    s = QUALIFIER.sub("", s).replace(" ", "")
    for long, short in (("std::basic_string<char,std::char_traits<char>,std::allocator<char>>", "std::string"),
                        ("std::basic_istream<char,std::char_traits<char>>", "std::istream"),
                        ("std::basic_ostream<char,std::char_traits<char>>", "std::ostream"),
                        ("std::basic_iostream<char,std::char_traits<char>>", "std::iostream")):
        s = s.replace(long, short)
    return s + " #" + counted


def ours_in_their_words(s):
    for ours, theirs in PHRASES:
        s = s.replace(ours, theirs)
    s = re.sub(r" \[(deleting|subobject|allocating|static|delegation)\]", "", s)
    s = re.sub(r"\[lambda\((.*?)\) \(instance (\d+)\)\]", r"{lambda(\1)#\2}", s)
    s = re.sub(r"\[unnamed type \(instance (\d+)\)\]", r"{unnamed type#\1}", s)
    s = re.sub(r"\[default argument (\d+) \(from end\)\]", r"{default arg#\1}", s)
    return re.sub(r" \(instance \d+\)", "", s)


def demangle_differs(mangled, ours, theirs):
    # The file info does not demangle names of 256 characters or more.
    if len(mangled) >= 256 or theirs == mangled or REJECTED.search(mangled) or CLONE_SUFFIX.search(mangled) or \
            "thunk" in theirs or "construction vtable" in theirs:
        return False
    if TEMPLATE_PARAM.search(ours) or LITERAL.search(ours):
        return False
    return common_form(ours_in_their_words(ours)) != common_form(theirs)


# --- one file ----------------------------------------------------------------

def sample(items, count):
    if len(items) <= count:
        return items
    step = len(items) / count
    return [items[int(i * step)] for i in range(count)]


def check(target, member, facts):
    """Runs ofs-inspect on one file (or ar member) and lists what differs."""
    what = target + (" member " + member if member else "")
    sections, segments, symbols, executable = facts
    functions = sorted({s for s in symbols if s[3] in ("FUNC", "IFUNC") and s[2] > 0}, key=lambda s: s[1])
    chosen = sample(functions, QUERIES)
    # Zero-size functions (labels such as _fini) reach up to the next function.
    labels = {s[0] for s in symbols if s[3] in ("FUNC", "IFUNC") and s[2] == 0}
    queries = []
    for name, value, size, _ in chosen:
        if name[:1].isdigit():  # would be taken for an address
            continue
        queries += [name, hex(value), hex(value + size - 1), hex(value + size)]
    cmd = [INSPECT, target] + ([member] if member else []) + queries
    status, out, err = run(cmd)
    found = []
    if status == "timeout":
        return what, [("hang", "no answer in %d s" % TIMEOUT)], None
    if status == "not run":  # the program was being rebuilt, say
        return what, [("not run", err)], None
    if status != 0 or "runtime error" in err or "Sanitizer" in err:
        kind = "crash" if not isinstance(status, int) or status < 0 or status > 2 or "Sanitizer" in err or \
            "runtime error" in err else "refused"
        return what, [(kind, "exit %s: %s" % (status, err.strip()[-2000:]))], None
    r = parse_inspect(out)
    if [s[0] for s in r["sections"]] != [s[0] for s in sections]:
        found.append(("section names", "ours %d, readelf %d" % (len(r["sections"]), len(sections))))
    else:
        for ours, theirs in zip(r["sections"], sections):
            if ours != theirs:
                found.append(("section address or size", "%s: ours %s, readelf %s" % (theirs[0], ours[1:], theirs[1:])))
    ours_loads = [(l[1], l[2]) for l in r["loads"]]
    if ours_loads != segments:
        found.append(("LOAD segments" if executable else "LOAD rows (allocatable sections)",
                      "ours %s, readelf %s" % (ours_loads[:4], segments[:4])))
    by_name = {}
    for name, value, size, kind in symbols:
        by_name.setdefault(name, set()).add(value)
    # The functions holding each asked address, found from the sorted
    # addresses so that large files stay quick.
    asked = sorted({a for _, v, z, _ in chosen for a in (v, v + z - 1, v + z)})
    holders = {}
    for name, value, size, _ in functions:
        for i in range(bisect.bisect_left(asked, value), bisect.bisect_left(asked, value + size)):
            holders.setdefault(asked[i], set()).add(name)
    covering = lambda a: holders.get(a, set())
    pairs = []
    for name, value, size, kind in chosen:
        if name[:1].isdigit():
            continue
        got = r["symbol"].get(name, "missing")
        if got not in by_name[name]:
            found.append(("name to address" + (" (IFUNC)" if kind == "IFUNC" else ""),
                          "%s: ours %s, readelf %s" % (name, got if got in ("missing", None) else hex(got),
                                                        sorted(hex(v) for v in by_name[name]))))
        for address in (value, value + size - 1):
            answer = r["address"].get(address, {})
            names = covering(address)
            if answer.get("name") not in names:
                found.append(("address to function" + (" (IFUNC)" if kind == "IFUNC" else ""),
                              "%s: ours %s, readelf %s" % (hex(address), answer.get("name"), sorted(names)[:3])))
            elif answer.get("name") == name and answer.get("range") != (value, value + size):
                found.append(("function range", "%s: ours %s, readelf [%s, %s)" %
                              (name, answer.get("range"), hex(value), hex(value + size))))
            # Objects too: their allocatable sections stand for LOAD
            # segments, so their "_Z" names are read as IA-64 names.
            if answer.get("name", "") and answer["name"].startswith("_Z") and "demangled" in answer:
                pairs.append((answer["name"], answer["demangled"]))
        # One past the last byte: another function there, or none (1-byte
        # functions, empty functions' returns, counted apart: the address map
        # stretches zero-size functions up to the next one, and must not
        # stretch these).
        after = r["address"].get(value + size, {}).get("name")
        if after not in covering(value + size) and after not in labels and \
                not (after is None and not covering(value + size)):
            found.append(("address past a 1-byte function" if size == 1 else "address past a function",
                          "%s: ours %s, readelf %s" % (hex(value + size), after, sorted(covering(value + size))[:3])))
    return what, found, pairs


def facts_of(lines_s, lines_l, lines_sym, executable):
    # A relocatable object's LOAD rows are its allocatable sections.
    loads = parse_segments(lines_l) if executable else parse_allocatable(lines_s)
    return parse_sections(lines_s), loads, parse_symbols(lines_sym), executable


def plain_job(path):
    _, s, _ = run(["readelf", "-S", "-W", path])
    _, l, _ = run(["readelf", "-l", "-W", path])
    _, y, _ = run(["readelf", "-s", "-W", path])
    executable = "There are no program headers" not in l
    return check(path, None, facts_of(s.splitlines(), l.splitlines(), y.splitlines(), executable))


def archive_jobs(path):
    """One job per ELF member whose name occurs once in the archive."""
    _, names, _ = run(["ar", "t", path])
    names = names.split()
    unique = [n for n in names if names.count(n) == 1]
    _, s, _ = run(["readelf", "-S", "-W", path], timeout=600)
    _, y, _ = run(["readelf", "-s", "-W", path], timeout=600)
    s, y = split_members(s), split_members(y)
    jobs = []
    for n in unique:
        if n in s and n in y:
            jobs.append((path, n, (parse_sections(s[n][0]), parse_allocatable(s[n][0]), parse_symbols(y[n][0]), False)))
    return jobs


def compiled_programs(dir):
    c = ("#include <stdio.h>\nstatic int twice(int x) { return 2 * x; }\n"
         "int table[16];\nint walk(int n) { int s = 0; for (int i = 0; i < n; ++i) s += twice(table[i & 15]); return s; }\n"
         "int main(int argc, char** argv) { printf(\"%d\\n\", walk(argc)); return 0; }\n")
    cxx = ("#include <map>\n#include <string>\n#include <vector>\n#include <iostream>\n"
           "namespace demo { template <class T> struct Box { T value; T get() const { return value; } };\n"
           "__attribute__((noinline)) int count(const std::map<std::string, std::vector<int>>& m) { int n = 0; "
           "for (auto& kv : m) n += (int)kv.second.size(); return n; }\n"
           "struct Shape { virtual ~Shape() {} virtual double area() const = 0; };\n"
           "struct Square : Shape { double side = 2; double area() const override { return side * side; } };\n"
           "__attribute__((noinline)) double total(const std::vector<Shape*>& v) { double t = 0; for (auto* s : v) t += s->area(); return t; }\n}\n"
           "int main(int argc, char**) { std::map<std::string, std::vector<int>> m; m[\"a\"].push_back(argc);\n"
           "demo::Box<long> b{argc}; demo::Square sq; std::vector<demo::Shape*> v{&sq};\n"
           "std::cout << demo::count(m) + b.get() + demo::total(v) << std::endl; auto f = [&](int x) { return x + argc; };\n"
           "return f(1) > 100; }\n")
    with open(os.path.join(dir, "p.c"), "w") as f:
        f.write(c)
    with open(os.path.join(dir, "p.cpp"), "w") as f:
        f.write(cxx)
    out = []
    for lang, compiler in (("c", "gcc"), ("cpp", "g++")):
        for opt in ("-O0", "-O2", "-O2 -g", "-O0 -g"):
            for pie in ("-pie -fPIE", "-no-pie -fno-pie"):
                for kind in ("exe", "obj"):
                    if kind == "obj" and pie.startswith("-no-pie"):
                        continue
                    name = "%s_%s_%s_%s" % (lang, opt.replace(" ", "").replace("-", ""), pie.split()[0][1:], kind)
                    dest = os.path.join(dir, name + (".o" if kind == "obj" else ""))
                    cmd = [compiler] + opt.split() + pie.split() + (["-c"] if kind == "obj" else []) + \
                        [os.path.join(dir, "p." + lang), "-o", dest]
                    if subprocess.run(cmd, capture_output=True).returncode == 0:
                        out.append(dest)
    return out


def main():
    tmp = tempfile.mkdtemp(prefix="ofs-sweep-")
    plain, archives = {}, []
    if "programs" in CLASSES:
        plain["programs"] = compiled_programs(tmp)
    lib = "/usr/lib/x86_64-linux-gnu"
    listing = lambda d: sorted(os.path.join(d, n) for n in os.listdir(d)) if os.path.isdir(d) else []
    real = lambda p: os.path.isfile(p) and not os.path.islink(p)
    if "bin" in CLASSES:
        plain["bin"] = [p for p in listing("/usr/bin") if real(p) and is_elf64_le(p)]
    if "so" in CLASSES:
        plain["so"] = [p for p in listing(lib) if ".so" in os.path.basename(p) and real(p) and is_elf64_le(p)]
    if "obj" in CLASSES:
        plain["obj"] = [p for p in listing(lib) if p.endswith(".o") and is_elf64_le(p)]
    if "ar" in CLASSES:
        gcc = [p for d in listing("/usr/lib/gcc/x86_64-linux-gnu") for p in listing(d)]
        archives = [p for p in listing(lib) + gcc if p.endswith(".a") and real(p) and is_ar(p)]
    for k in plain:
        plain[k] = plain[k][:LIMIT]
    archives = archives[:LIMIT]

    results = {}
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        futures = {}
        for k, paths in plain.items():
            for p in paths:
                futures[pool.submit(plain_job, p)] = k
        member_jobs = []
        for jobs in pool.map(archive_jobs, archives):
            member_jobs += jobs
        for target, member, facts in member_jobs:
            futures[pool.submit(check, target, member, facts)] = "ar"
        for f in concurrent.futures.as_completed(futures):
            results.setdefault(futures[f], []).append(f.result())

    kinds, pairs = {}, {}
    with open(os.path.join(OUT, "differences.txt"), "w") as report:
        for k, rows in sorted(results.items()):
            for what, found, demangled in sorted(rows, key=lambda r: r[0]):
                for kind, text in found:
                    whats = kinds.setdefault((k, kind), [])
                    if what not in whats:
                        whats.append(what)
                    report.write("%s: %s: %s: %s\n" % (k, kind, what, text))
                for mangled, ours in demangled or []:
                    pairs.setdefault(mangled, (ours, what))
        names = sorted(pairs)
        theirs = run(["c++filt"], timeout=600, stdin="\n".join(names).encode())[1].splitlines() if names else []
        demangle_diffs = 0
        for mangled, their in zip(names, theirs):
            ours, what = pairs[mangled]
            if demangle_differs(mangled, ours, their):
                demangle_diffs += 1
                report.write("demangled: %s\n    %s\n    ours:   %s\n    theirs: %s\n" % (what, mangled, ours, their))
    print("sweep of %s" % INSPECT)
    for k, rows in sorted(results.items()):
        clean = sum(1 for r in rows if not r[1])
        print("  %-9s %6d files, %6d without differences" % (k, len(rows), clean))
    for (k, kind), whats in sorted(kinds.items()):
        print("  %-9s %-32s %6d files, e.g. %s" % (k, kind, len(whats), whats[0]))
    print("  demangled names compared: %d, differing: %d" % (len(names), demangle_diffs))
    print("details: %s" % os.path.join(OUT, "differences.txt"))
    subprocess.run(["rm", "-rf", tmp])
    bad = sum(1 for (k, kind) in kinds if kind in ("crash", "hang"))
    return 1 if bad else 0


sys.exit(main())
PYTHON
