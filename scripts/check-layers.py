#!/usr/bin/env python3
"""check-layers.py: lists every include that runs against the folder order, and every folder cycle.

The folders of src/ and tools/ form floors, from the bottom up (docs/architecture.md):

    archive < core < assets | draw < engine3d | effects < scenes < show < music
            < platform/headless | platform/sdl | platform/web < app < tools

A file may include headers of its own folder and of folders on lower floors. Folders that share a
floor (assets and draw, engine3d and effects, the three platform folders) do not include each
other. The tools stand above app, so a tool can run the program's modes (xtables records the
scenes' arguments through the verify run). The platform back-ends see only the seams in core, the archive and the music pieces they
play the module with. Every source folder must have a floor, so a new folder is placed on
purpose. A folder is the first folder under src/, or the first two under src/platform/; src/app's
subfolders (native/, browser/) belong to app.

Platform headers (SDL, X11, emscripten) are included only under src/platform/ and by the entry
points in src/app/: every other folder is portable.

It also keeps the one switch of instruction sets: only core/isa.hpp tests the compiler's
processor macros (__x86_64__, __SSE2__, __ARM_NEON, __wasm__, ...) and only core/simd.hpp
includes an intrinsics header; every other unit tests the MAROVEL_SIMD_* names.

No frame, sample or byte of data depends on the C library's maths: in src/ and tools/forge, the
elementary functions (sin ... lgamma, with their f and l forms) and the rounding to a long
(lround, lrint, llround, llrint) are called through our own namespaces (core::extmath::,
core::pmath::, ...) or as members, never as std::, ::, unqualified or __builtin_ names. Comments
and strings are left out, and declarations and definitions of our own functions of those names
are not calls.

Exits 0 when the includes keep the order, the platform rule, the switch and the maths rule, 1 with
one line per offence otherwise.
With --floors, it prints instead the floors the includes make as the code stands (a folder one
above the highest it includes), the picture docs/architecture.md draws.
Usage: scripts/check-layers.py [--floors] [SOURCE_DIR]   (default: the repository holding this script)
"""

import os
import re
import sys

# Floor of each folder, from the bottom up.
FLOORS = {
    "archive": 0,
    "core": 1,
    "assets": 2,
    "draw": 2,
    "engine3d": 3,
    "effects": 3,
    "scenes": 4,
    "show": 5,
    "music": 6,
    "platform/headless": 7,
    "platform/sdl": 7,
    "platform/web": 7,
    "app": 8,
    "tools": 9,
}

# Folders that may see only some of the floors below them.
ONLY_SEES = {
    "music": {"archive", "core"},
    "platform/headless": {"core"},
    "platform/sdl": {"archive", "core", "music"},
    "platform/web": {"archive", "core", "music"},
}

# Folders whose units may include a platform's own headers.
PLATFORM_FOLDERS = {"platform/headless", "platform/sdl", "platform/web", "app"}
PLATFORM_HEADER = re.compile(r'^\s*#\s*include\s+<(SDL\w*\.h|SDL2/[^>]+|X11/[^>]+|emscripten[^>]*)>')

ROOTS = ("src", "tools")
SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ISA_TEST = re.compile(r'^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(__x86_64__|__i386__|__amd64__|__SSE\w*__|__AVX\w*__|'
                      r'__ARM_NEON\w*|__aarch64__|__arm__|__wasm\w*|__EMSCRIPTEN__)')
INTRINSICS = re.compile(r'^\s*#\s*include\s+<(\w*intrin\.h|arm_neon\.h|wasm_simd128\.h|simde/[^>]+)>')
SWITCH_FILES = {"src/core/isa.hpp": ISA_TEST, "src/core/simd.hpp": INTRINSICS}

# The C library's maths that no frame, sample or byte of data may depend on: the elementary
# functions, whose last bits differ between libraries and processors, and the roundings to a long,
# whose range differs between platforms; each with its float and long double forms.
ELEMENTARY = ("sin cos tan asin acos atan atan2 sinh cosh tanh asinh acosh atanh sincos exp exp2 expm1 "
              "log log2 log10 log1p pow hypot cbrt erf erfc tgamma lgamma").split()
LONG_ROUNDINGS = "lround lrint llround llrint".split()
MATH_NAMES = sorted({name + suffix for name in ELEMENTARY + LONG_ROUNDINGS for suffix in ("", "f", "l")},
                    key=lambda name: (-len(name), name))
MATH_ROOTS = ("src", "tools/forge")
# A maths name as a whole word, with the builtin prefix the compiler's own forms carry.
MATH_NAME = re.compile(r"(?<![\w$])(__builtin_)?(" + "|".join(MATH_NAMES) + r")\b")
CALLED = re.compile(r"\s*\(")
# What may stand before a name: a member access, a qualifier (its innermost name, none for the
# global ::, or a template's closing >), or the word before it.
MEMBER_BEFORE = re.compile(r"(?:\.|->)\s*$")
QUALIFIER_BEFORE = re.compile(r"(?:([A-Za-z_]\w*)|(>)|)\s*::\s*$")
WORD_BEFORE = re.compile(r"([A-Za-z_]\w*)\s*$")
# Words after which a name is called, not declared (a declaration has its type before the name).
NOT_A_TYPE = {"return", "co_return", "co_yield", "co_await", "throw", "case", "else", "do", "new", "delete",
              "sizeof", "alignof", "typeid", "decltype", "noexcept", "and", "or", "not", "xor", "bitand",
              "bitor", "compl", "not_eq", "and_eq", "or_eq", "xor_eq"}
# Comments and literals, which the maths check blanks out; numbers, so that a digit separator is
# not taken for a character literal; and words, so that a literal's prefix starts a token.
TOKEN = re.compile(r"""
    //[^\n]*
  | /\*.*?(?:\*/|\Z)
  | (?:u8|[uUL])?R"(?P<delimiter>[^()\\\s]{0,16})\(.*?(?:\)(?P=delimiter)"|\Z)
  | (?:u8|[uUL])?"(?:[^"\\\n]|\\.)*"?
  | (?:u8|[uUL])?'(?:[^'\\\n]|\\.)*'?
  | (?P<code>\.?\d(?:[eEpP][+-]|[\w.]|'(?=\w))*|[A-Za-z_]\w*)
""", re.S | re.X)


def strip_comments_and_literals(text):
    """The text with every comment and string or character literal blanked out (newlines kept, so
    the line numbers stay), leaving only code."""
    pieces, last = [], 0
    for m in TOKEN.finditer(text):
        pieces.append(text[last:m.start()])
        pieces.append(m.group() if m.group("code") else re.sub(r"[^\n]", " ", m.group()))
        last = m.end()
    pieces.append(text[last:])
    return "".join(pieces)


def math_calls(text):
    """Yields (line number, form) for every use of the C library's maths in a source text: a
    std::, :: or __builtin_ name, or an unqualified call that is not a declaration. Names in our
    own namespaces, member calls, comments and strings are not uses."""
    code = strip_comments_and_literals(text)
    for m in MATH_NAME.finditer(code):
        before = code[max(0, m.start() - 200):m.start()]
        called = CALLED.match(code, m.end()) is not None
        form = m.group() + ("(" if called else "")
        if MEMBER_BEFORE.search(before):
            continue
        qualifier = QUALIFIER_BEFORE.search(before)
        if m.group(1):
            pass  # the compiler's own form of the C library's function, however it is named
        elif qualifier:
            name, template = qualifier.group(1), qualifier.group(2)
            if template or (name and name != "std"):
                continue  # ours: core::extmath::sin, pmath::pow, Type<T>::exp
            form = ("std::" if name else "::") + form
        else:
            word = WORD_BEFORE.search(before)
            if not called or (word and word.group(1) not in NOT_A_TYPE):
                continue  # a declaration or definition of our own (double pow(double x, ...)), or no call
        yield code.count("\n", 0, m.start()) + 1, form


def source_texts(source_dir, roots):
    """Yields (path relative to the source folder, text) for every source file under the given
    roots, in a stable order."""
    for root in roots:
        for dirpath, dirs, files in os.walk(os.path.join(source_dir, root)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(dirpath, name)
                    with open(path, encoding="utf-8") as f:
                        yield os.path.relpath(path, source_dir).replace(os.sep, "/"), f.read()


def math_offences(source_dir):
    """Yields (file, line number, form) for every use of the C library's maths in src/ and
    tools/forge."""
    for path, text in source_texts(source_dir, MATH_ROOTS):
        for number, form in math_calls(text):
            yield path, number, form


def layer_of(parts):
    """The layer of a path given as its folders and name under src/: the first folder, or the
    first two under platform/."""
    if len(parts) < 2:
        return None
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0]


def folder_of(root, path_in_root):
    """The layer a file belongs to: its layer under src/, or "tools" for tools/."""
    if root == "tools":
        return "tools"
    return layer_of(path_in_root.split("/"))


def source_lines(source_dir, roots):
    """Yields (root, path relative to the root, line number, line) for every line of every source
    file under the given roots, in a stable order."""
    for root in roots:
        base = os.path.join(source_dir, root)
        for dirpath, dirs, files in os.walk(base):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, base).replace(os.sep, "/")
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        yield root, rel, number, line


def scan(source_dir):
    """Yields (file, line number, own folder, included folder, include text) for every include of
    a header in another source folder."""
    src_folders = {d for d in os.listdir(os.path.join(source_dir, "src"))
                   if os.path.isdir(os.path.join(source_dir, "src", d))}
    for root, rel, number, line in source_lines(source_dir, ROOTS):
        m = INCLUDE.match(line)
        if not m:
            continue
        target = m.group(1).split("/")
        if len(target) < 2 or target[0] not in src_folders:
            continue  # a header beside the file, or a generated one
        yield (f"{root}/{rel}", number, folder_of(root, rel), layer_of(target), m.group(1))


def isa_offences(source_dir):
    """Yields (file, line number, text) for every processor check or intrinsics include outside
    the switch."""
    for root, rel, number, line in source_lines(source_dir, ROOTS + ("tests", "bench", "fuzz")):
        path = f"{root}/{rel}"
        for pattern in (ISA_TEST, INTRINSICS):
            if pattern.match(line) and SWITCH_FILES.get(path) is not pattern:
                yield path, number, line.strip()


def platform_offences(source_dir):
    """Yields (file, line number, text) for every platform header included by a portable folder."""
    for root, rel, number, line in source_lines(source_dir, ("src",)):
        if PLATFORM_HEADER.match(line) and folder_of(root, rel) not in PLATFORM_FOLDERS:
            yield f"{root}/{rel}", number, line.strip()


def breaks(own, target):
    """Why an include from folder own of a header in folder target breaks the order, or None."""
    if own == target:
        return None
    for folder in (own, target):
        if folder not in FLOORS:
            return f"{folder}/ has no floor in the layer order"
    if FLOORS[target] > FLOORS[own]:
        return f"{target}/ is above {own}/"
    if FLOORS[target] == FLOORS[own]:
        return f"{target}/ shares a floor with {own}/"
    if own in ONLY_SEES and target not in ONLY_SEES[own]:
        seen = ", ".join(sorted(ONLY_SEES[own]))
        return f"{own}/ sees only {seen}"
    return None


def cycles(edges):
    """The strongly connected groups of two or more folders in the include graph (Tarjan)."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return groups


def floors_as_built(edges):
    """Each folder's floor in the include graph as the code has it: 0 for a folder that includes no
    other, otherwise one above the highest floor among those it includes. (A folder cycle is
    reported on its own; inside one, the walk stops where it came in.)"""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    floors = {}

    def floor(v):
        if v not in floors:
            floors[v] = 0
            floors[v] = max((floor(w) + 1 for w in sorted(graph[v])), default=0)
        return floors[v]

    for v in sorted(graph):
        floor(v)
    return floors


def print_floors(floors, edges):
    """The floors as built, top down: each folder with the folders it includes."""
    for level in sorted(set(floors.values()), reverse=True):
        for folder in sorted(f for f in floors if floors[f] == level):
            below = ", ".join(sorted(b for a, b in edges if a == folder)) or "-"
            print(f"{level}  {folder}/: {below}")


def main(argv):
    options = [a for a in argv[1:] if a.startswith("--")]
    args = [a for a in argv[1:] if not a.startswith("--")]
    source_dir = args[0] if args else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    includes = list(scan(source_dir))
    if "--floors" in options:
        edges = {(own, target) for _, _, own, target, _ in includes if own != target}
        print_floors(floors_as_built(edges), edges)
        return 0
    found = 0
    for path, number, own, target, text in includes:
        reason = breaks(own, target)
        if reason:
            print(f"{path}:{number}: includes \"{text}\": {reason}")
            found += 1
    edges = {(own, target) for _, _, own, target, _ in includes if own != target}
    loops = cycles(edges)
    for group in loops:
        members = set(group)
        print("folder cycle: " + " <-> ".join(group))
        shown = set()
        for path, number, own, target, text in includes:
            if own in members and target in members and own != target and (own, target) not in shown:
                shown.add((own, target))
                print(f"  {own}/ -> {target}/, first at {path}:{number} (\"{text}\")")
    switch = 0
    for path, number, text in isa_offences(source_dir):
        print(f"{path}:{number}: {text}: instruction sets are tested only in src/core/isa.hpp "
              "(MAROVEL_SIMD_*) and their intrinsics included only by src/core/simd.hpp")
        switch += 1
    portable = 0
    for path, number, text in platform_offences(source_dir):
        print(f"{path}:{number}: {text}: platform headers are included only under src/platform/ "
              "and by the entry points in src/app/")
        portable += 1
    maths = 0
    for path, number, form in math_offences(source_dir):
        print(f"{path}:{number}: {form}: the C library's maths (call core::extmath:: or core::pmath::)")
        maths += 1
    print(f"check-layers: {found} include(s) against the order, {len(loops)} folder cycle(s), "
          f"{portable} platform header(s) in a portable folder, "
          f"{switch} instruction-set test(s) outside the switch, "
          f"{maths} call(s) of the C library's maths")
    return 1 if found or loops or switch or portable or maths else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
