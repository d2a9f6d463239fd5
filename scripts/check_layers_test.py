#!/usr/bin/env python3
"""check_layers_test.py: the maths rule of check-layers.py on planted sources, the forms it must
report and the ones it must leave alone (our own namespaces, members, declarations, comments and
strings), and a planted tree run through the whole check.
Usage: scripts/check_layers_test.py   (CTest runs it as LayerOrder.MathCheckOnPlantedSources)
"""

import contextlib
import importlib.util
import io
import os
import tempfile
import unittest

_SPEC = importlib.util.spec_from_file_location(
    "check_layers", os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-layers.py"))
check_layers = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(check_layers)

# (source, the forms reported): each a use of the C library's maths.
OFFENDING = [
    ("double y = std::sin(x);", ["std::sin("]),
    ("float y = std::pow(a, b) + std::exp2(c);", ["std::pow(", "std::exp2("]),
    ("long n = std::lround(v);", ["std::lround("]),
    ("auto y = ::atan2(a, b);", ["::atan2("]),
    ("auto y = :: std :: log10 (x);", ["std::log10("]),
    ("y = sinf(x);", ["sinf("]),
    ("return cos(x) * 2;", ["cos("]),
    ("y = -exp(x);", ["exp("]),
    ("if (a) y = 1; else y = tanh(x);", ["tanh("]),
    ("y = f(g(x), hypot(a, b));", ["hypot("]),
    ("y = __builtin_sinl(x);", ["__builtin_sinl("]),
    ("y = core::__builtin_expf(x);", ["__builtin_expf("]),
    ("y = llrintl(x) + lrintf(z);", ["llrintl(", "lrintf("]),
    ("y = log1pf(x) * erfc(x) * tgammal(x) * cbrt(x) * acosh(x);",
     ["log1pf(", "erfc(", "tgammal(", "cbrt(", "acosh("]),
    ("using std::sin;", ["std::sin"]),
    ("auto f = &std::exp;", ["std::exp"]),
    ("int n = 1'000'000; double y = std::asin(x);", ["std::asin("]),
    ("const char* s = \"a \\\" quote\"; y = pow(a, b);", ["pow("]),
    ("char c = '\\''; y = std::atan(x);", ["std::atan("]),
    ("auto s = R\"x(std::sin(\")x\"; y = std::cos(x);", ["std::cos("]),
    ("/* std::sin(x) */ y = std::log(x); // std::sin", ["std::log("]),
]

# Sources with no use: our own functions, members, declarations, words that contain a maths name,
# comments and strings.
ALLOWED = [
    "y = core::extmath::sin(x);",
    "y = extmath::atan2(a, b);",
    "y = marovel::core::pmath::pow(a, b);",
    "y = core::sin(x) + pmath::exp(x);",
    "y = table.sin(i) + shape->cos(j) + wave . tan(k);",
    "y = Wave<float>::sin(x);",
    "SoftExtended sin(SoftExtended x);",
    "double pow(double x, double y) {\n  return x;\n}",
    "inline long double tanl(long double x);",
    "friend constexpr double exp2(int n) noexcept;",
    "std::int64_t lround(Extended x);",
    "using core::asin;",
    "y = isin(x) + sine(x) + cosine(x) + sin_table[i] + expand(x) + logger(x) + power(a, b);",
    "y = sinScale * cosAngle + mySin(x) + core_sin(x) + _pow(a, b);",
    "y = std::floor(x) + std::sqrt(x) + std::fmod(a, b) + std::trunc(x) + std::ldexp(x, 3);",
    "// y = std::sin(x);",
    "/* the angle's sin(x) and cos(x) */",
    "/* across\n   lines: std::exp(x) */",
    "const char* s = \"std::sin(x) and pow(a, b)\";",
    "auto raw = R\"(std::sin(x))\";",
    "auto raw = u8R\"tag(pow(a, b) )\" still inside)tag\";",
    "char c = 's'; int n = 0x1p-3 + 1'000;",
    "double sin = 0.5; y = sin + 1;",
    "y = 0; // sinl(x)",
]


class MathCallTest(unittest.TestCase):
    def test_offending_forms_are_reported(self):
        for source, forms in OFFENDING:
            with self.subTest(source=source):
                self.assertEqual([form for _, form in check_layers.math_calls(source)], forms)

    def test_allowed_forms_are_not(self):
        for source in ALLOWED:
            with self.subTest(source=source):
                self.assertEqual(list(check_layers.math_calls(source)), [])

    def test_line_numbers_count_the_stripped_comments_and_strings(self):
        source = ("/* one\n   two */\n"
                  "const char* s = \"three\";\n"
                  "auto r = R\"(four\nfive)\";\n"
                  "double y = std::sin(x);\n")
        self.assertEqual(list(check_layers.math_calls(source)), [(6, "std::sin(")])


class PlantedTreeTest(unittest.TestCase):
    """The whole check over a tree: src/ and tools/forge are held to the maths rule, one line per
    use with its file and line; tools/xtables (which compares with the C library) and tests/ are
    not."""

    FILES = {
        "src/core/a.cpp": "#include <cmath>\n\ndouble f(double x) { return std::sin(x); }\n",
        "src/music/b.hpp": "inline long g(double x) {\n  return lround(x);\n}\n",
        "src/platform/web/clock.cpp": "double now(double t) { return std::floor(t * 1000.0); }\n",
        "tools/forge/c.cpp": "double h(double x) { return pmath::pow(x, 2.0) + __builtin_expf(x); }\n",
        "tools/xtables/native.cpp": "long double n(long double x) { return std::sinl(x); }\n",
        "tests/core/a_test.cpp": "double r = std::sin(1.0);\n",
    }

    def test_uses_are_listed_by_file_and_line_and_fail_the_check(self):
        with tempfile.TemporaryDirectory() as root:
            for path, text in self.FILES.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = check_layers.main(["check-layers.py", root])
        lines = out.getvalue().splitlines()
        self.assertEqual(status, 1)
        self.assertEqual([line.split(": the C library")[0] for line in lines[:-1]],
                         ["src/core/a.cpp:3: std::sin(",
                          "src/music/b.hpp:2: lround(",
                          "tools/forge/c.cpp:1: __builtin_expf("])
        self.assertIn("3 call(s) of the C library's maths", lines[-1])


class FloorsAsBuiltTest(unittest.TestCase):
    """--floors: a folder stands one above the highest folder it includes, whatever floor the
    order would allow it."""

    CASES = [
        # (includes as (folder, included folder), the floors)
        ({("b", "a"), ("c", "b"), ("d", "a")}, {"a": 0, "b": 1, "c": 2, "d": 1}),
        # the longest way down counts, not the shortest
        ({("top", "low"), ("top", "mid"), ("mid", "low")}, {"low": 0, "mid": 1, "top": 2}),
    ]

    def test_each_folder_stands_above_what_it_includes(self):
        for edges, floors in self.CASES:
            with self.subTest(edges=sorted(edges)):
                self.assertEqual(check_layers.floors_as_built(edges), floors)

    def test_a_cycle_ends_the_walk(self):
        # the check reports a cycle on its own; the floors still come out, one for each folder
        self.assertEqual(sorted(check_layers.floors_as_built({("x", "y"), ("y", "x")})), ["x", "y"])


if __name__ == "__main__":
    unittest.main()
