"""Unit tests of the description parser, the type table and the emitters'
decisions that are easy to get wrong (run: python3 -m unittest in this folder)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import description  # noqa: E402
import emit  # noqa: E402
import typetable  # noqa: E402

HEAD = """module t
  lua-namespace t
  prefix lua_t_
  register lua_t_register_module
"""


def parse(body):
    return description.parse(HEAD + body)


class SignatureGrammar(unittest.TestCase):
    def test_results_bind_to_the_nearest_arrow_at_or_after_each_signature(self):
        m = parse("class A\n  f (int) -> bool | (float) | () -> int\n")
        sigs = m.classes[0].methods[0].signatures
        self.assertEqual([s.result for s in sigs], ["bool", "int", "int"])

    def test_nested_parentheses_and_templates_stay_in_one_parameter(self):
        m = parse("class A\n  f (const std::function<void(int, float)>&, Vector<B*>) \n")
        params = m.classes[0].methods[0].signatures[0].params
        self.assertEqual([p.type for p in params],
                         ["const std::function<void(int, float)>&", "Vector<B*>"])

    def test_defaults_give_a_range_of_counts(self):
        m = parse("class A\n  f (int, bool = true, float = 1.5f)\n")
        sig = m.classes[0].methods[0].signatures[0]
        self.assertEqual(sig.counts(), [1, 2, 3])
        self.assertEqual([p.default for p in sig.params], [None, "true", "1.5f"])

    def test_operation_lua_name_kinds_and_flags(self):
        m = parse("class A\n"
                  "  + extra () [count=2]\n"
                  "  static make (int) -> A*\n"
                  "  endToLua=end ()\n"
                  "  new (int)\n"
                  "  clear (bool) => clearAll | ()\n"
                  "  hand () [custom]\n")
        cls = m.classes[0]
        by = {x.lua_name: x for x in cls.methods}
        self.assertTrue(by["extra"].after_statics and by["extra"].count == 2)
        self.assertEqual(by["make"].kind, "static")
        self.assertEqual((by["endToLua"].engine_name, m.binding_name(cls, by["endToLua"]),
                          m.message_name(cls, by["endToLua"])),
                         ("end", "lua_t_A_end", "t.A:end"))
        self.assertEqual((m.binding_name(cls, by["new"]), m.message_name(cls, by["new"])),
                         ("lua_t_A_constructor", "t.A:A"))
        self.assertEqual([s.operation for s in by["clear"].signatures], ["clearAll", None])
        self.assertTrue(by["hand"].custom)
        self.assertEqual([x.lua_name for x in cls.registration_order()],
                         ["new", "endToLua", "clear", "hand", "make", "extra"])

    def test_faults_name_their_line(self):
        cases = [
            ("class A\n  f (int = 1, bool)\n", "defaults come last"),
            ("class A\n  f (int\n", "unbalanced"),
            ("class A\n  f () x\n", "unexpected"),
            ("class A\n  f ()\n  f (int)\n", "twice"),
            ("class B : A\nclass A\n", "before its base"),
            ("class A\n  f () [mystery]\n", "unknown flag"),
        ]
        for body, text in cases:
            with self.subTest(body=body):
                with self.assertRaises(description.DescriptionError) as caught:
                    parse(body)
                self.assertIn(text, str(caught.exception))
                self.assertRegex(str(caught.exception), r":\d+: ")

    def test_bases_of_other_modules_keep_their_namespace(self):
        m = parse("class A : cc.Node = cc::x::A\nclass B : A\n")
        self.assertEqual([(c.base, c.engine) for c in m.classes],
                         [("cc.Node", "cc::x::A"), ("t.A", "cc::B")])


class TypeTable(unittest.TestCase):
    def setUp(self):
        self.module = parse("usertype Renderer = cc.Renderer\nenum Mode\nopaque Attrs\nclass Node\n")

    def kind(self, text):
        return typetable.resolve(text, self.module).kind

    def test_kinds(self):
        cases = {
            "int": "scalar", "Mode": "scalar", "const std::string&": "string",
            "const char*": "cstring", "const Vec2&": "value", "Node*": "object",
            "const Node*": "object", "Renderer*": "object", "const Vector<Node*>&": "vector",
            "std::function<void()>": "function", "void*": "none", "float*": "none",
            "const Vec3*": "object", "Mat4*": "object", "const Size*": "none",
            "Attrs": "none", "void": "void",
        }
        for text, kind in cases.items():
            with self.subTest(type=text):
                self.assertEqual(self.kind(text), kind)

    def test_usertype_and_class_objects_carry_their_lua_names(self):
        self.assertEqual(typetable.resolve("Renderer*", self.module).lua_type, "cc.Renderer")
        self.assertEqual(typetable.resolve("Node*", self.module).lua_type, "t.Node")
        self.assertEqual(typetable.resolve("const Vec3*", self.module).lua_type, "cc.Vec3")

    def test_unknown_types_stop_the_generator(self):
        for text in ("Mystery", "Mystery*", "Vector<Mystery*>"):
            with self.subTest(type=text):
                with self.assertRaises(typetable.TypeError_):
                    typetable.resolve(text, self.module)


class Emitters(unittest.TestCase):
    def body(self, line, kind="class A"):
        m = parse(f"{kind}\n  {line}\n")
        cls = m.classes[0]
        return "\n".join(emit.binding(m, cls, cls.methods[0]))

    def test_wrong_count_forms_and_expected_counts(self):
        cases = [
            ("f (int) | (int, int)", "kWrongCountInstance", 2),
            ("f (int, int) | (int)", "kWrongCountInstance", 1),
            ("static f () -> int", "kWrongCountStatic", 0),
            ("static f (int) -> int | ()", "kWrongCountBare", 0),
            ("new ()", "kWrongCountInstance", 0),
            ("f (int, bool = true)", "kWrongCountInstance", 1),
            ("f (int) [count=7]", "kWrongCountInstance", 7),
        ]
        for line, form, expected in cases:
            with self.subTest(line=line):
                text = self.body(line)
                self.assertIn(f"bindings::{form}", text)
                self.assertRegex(text, rf"argc, {expected}\);\n}}$")

    def test_one_signature_runs_every_reader_and_several_stop_at_the_first_failure(self):
        one = self.body("f (int, float)")
        self.assertEqual(one.count("ok &="), 2)
        self.assertIn("invalid_arguments", one)
        several = self.body("f (int, float) | ()")
        self.assertIn("&&", several)
        self.assertNotIn("invalid_arguments", several)

    def test_shorter_counts_pass_the_written_defaults(self):
        text = self.body("f (int, bool = false)")
        self.assertIn("self->f(arg0, false);", text)
        self.assertIn("self->f(arg0, arg1);", text)

    def test_a_parameter_without_conversion_never_calls_the_engine(self):
        one = self.body("f (int, void* = nullptr)")
        self.assertIn("self->f(arg0, nullptr);", one)
        self.assertEqual(one.count("self->f("), 1)
        self.assertIn("return bindings::invalid_arguments", one.split("argc == 2")[1])

    def test_units_cover_every_generated_binding_once(self):
        m = parse("class A\n" + "".join(f"  f{i} ()\n" for i in range(10)) + "  h () [custom]\n")
        m.units = 3
        pairs = [p for unit in emit.split_units(m) for p in unit]
        self.assertEqual([meth.lua_name for _, meth in pairs], [f"f{i}" for i in range(10)])


if __name__ == "__main__":
    unittest.main()
