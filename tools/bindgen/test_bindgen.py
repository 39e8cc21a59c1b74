"""Unit tests of the description parser, the type table and the emitters'
decisions that are easy to get wrong (run: python3 -m unittest in this folder)."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bindgen  # noqa: E402
import description  # noqa: E402
import emit  # noqa: E402
import typetable  # noqa: E402

HEAD = """module t
  lua-namespace t
  binding-prefix lua_t_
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


class Conventions(unittest.TestCase):
    def test_module_keys_set_names_and_error_forms(self):
        m = description.parse(HEAD.replace("lua-namespace t", "lua-namespace t\n  message-prefix T::")
                              + "  error-style static\nclass A\n  f (int) | ()\n  new ()\n")
        cls = m.classes[0]
        f, new = cls.methods
        self.assertEqual((m.message_name(cls, f), m.message_name(cls, new)), ("T::A:f", "T::A:A"))
        for method in (f, new):
            text = "\n".join(emit.binding(m, cls, method).lines)
            self.assertIn("bindings::kWrongCountStatic", text)

    def test_a_method_flag_overrides_the_module_style(self):
        m = parse("class A\n  f () [error-style=static]\n  g ()\n")
        cls = m.classes[0]
        forms = ["\n".join(emit.binding(m, cls, x).lines) for x in cls.methods]
        self.assertIn("kWrongCountStatic", forms[0])
        self.assertIn("kWrongCountInstance", forms[1])

    def test_unconvertible_results_push_nothing_or_nil(self):
        for rule, trait in (("top", "bt::None"), ("nil", "bt::Nil")):
            with self.subTest(rule=rule):
                m = description.parse(HEAD + f"  unconvertible-result {rule}\nclass A\n  f () -> void*\n")
                self.assertIn(f"call_all<{trait}>", "\n".join(emit.binding(m, m.classes[0], m.classes[0].methods[0]).lines))

    def test_settings_out_of_their_choices_fail(self):
        for line in ("  error-style loud\n", "  unconvertible-result zero\n", "  table keep\n",
                     "  prefix lua_t_\n"):
            with self.subTest(line=line):
                with self.assertRaises(description.DescriptionError):
                    description.parse(HEAD + line)


class ImportsIncludesRegistrations(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_imported_classes_are_bases_and_objects_without_registration(self):
        self.write("base.bind", "module cc\n  lua-namespace cc\n  binding-prefix lua_cc_\n"
                   "  register lua_cc_register_module\nusertype Renderer = cc.Renderer\n"
                   "enum Mode\ninclude \"2d/Node.h\"\nclass Ref\nclass Node : Ref\n")
        path = self.write("ui.bind", "module ccui\n  lua-namespace ccui\n  binding-prefix lua_ccui_\n"
                          "  register lua_ccui_register_module\n  engine-namespace cc::ui\n"
                          "import base.bind\ninclude \"ui/Widget.h\"\n"
                          "class Widget : Node\n  add (Node*, Mode) -> Renderer*\n")
        m = description.parse_file(path)
        self.assertEqual([c.lua_type for c in m.classes], ["ccui.Widget"])
        self.assertEqual(m.classes[0].base, "cc.Node")
        files = emit.emit_all(m, "ui.bind")
        unit = files["lua_ccui_auto_1.cpp"]
        self.assertIn("bt::Object<cc::Node, names::cc_Node>, bt::Int<Mode>", unit)
        self.assertIn("bt::Object<cc::Renderer, names::cc_Renderer>", unit)
        self.assertIn('#include "2d/Node.h"', unit)
        self.assertIn('#include "ui/Widget.h"', unit)
        self.assertIn('constexpr char cc_Renderer[] = "cc.Renderer";', unit)
        self.assertNotIn("lua_cc_Node_register", files["lua_ccui_auto_module.cpp"])
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            self.assertEqual(bindgen.main(["--imports", path]), 0)
        self.assertEqual(printed.getvalue().strip(), os.path.join(self.dir.name, "base.bind"))

    def test_import_faults(self):
        self.write("loop.bind", HEAD + "import loop.bind\n")
        cases = [("import missing.bind\n", "no description"),
                 ("import loop.bind\n", "imports itself"),
                 ("class A : Mystery\n", "unknown base")]
        for body, text in cases:
            with self.subTest(body=body):
                path = self.write("m.bind", HEAD + body)
                with self.assertRaises(description.DescriptionError) as caught:
                    description.parse_file(path)
                self.assertIn(text, str(caught.exception))

    def test_units_include_the_headers_of_the_classes_they_use(self):
        # With three units, B falls in the second and A and C in the third.
        m = parse("include \"a.h\"\nclass A\n  f (B*)\ninclude \"b.h\"\nclass B\n  include \"b_extra.h\"\n"
                  "  g ()\ninclude \"c.h\"\nclass C\n  h ()\n")
        m.units = 3
        files = emit.emit_all(m, "t.bind")
        includes = {name: [line for line in text.splitlines() if line.startswith("#include \"") and "lua_" not in line]
                    for name, text in files.items() if name.endswith(".cpp")}
        self.assertEqual(includes["lua_t_auto_1.cpp"], [])
        self.assertEqual(includes["lua_t_auto_2.cpp"], ['#include "b.h"', '#include "b_extra.h"'])
        self.assertEqual(includes["lua_t_auto_3.cpp"], ['#include "a.h"', '#include "c.h"', '#include "b.h"',
                                                        '#include "b_extra.h"'])
        self.assertEqual(includes["lua_t_auto_module.cpp"],
                         ['#include "a.h"', '#include "b.h"', '#include "b_extra.h"', '#include "c.h"'])

    def test_constants_and_enum_tables_register_in_description_order(self):
        m = parse("class A\nconstant LIMIT = cc::kLimit\n"
                  "enum-table Policy = ResolutionPolicy: EXACT_FIT, SHOW_ALL\nclass B\n")
        text = emit.registration_unit(m, "t.bind", "lua_t_auto.hpp")
        body = text[text.index("int lua_t_register_module"):]
        steps = [line.strip() for line in body.splitlines()[6:-3]]
        self.assertEqual(steps, [
            "lua_t_A_register(L);",
            'tolua_constant(L, "LIMIT", static_cast<lua_Number>(cc::kLimit));',
            'tolua_module(L, "Policy", 0);',
            'tolua_beginmodule(L, "Policy");',
            'tolua_constant(L, "EXACT_FIT", static_cast<lua_Number>(ResolutionPolicy::EXACT_FIT));',
            'tolua_constant(L, "SHOW_ALL", static_cast<lua_Number>(ResolutionPolicy::SHOW_ALL));',
            "tolua_endmodule(L);",
            "lua_t_B_register(L);",
        ])
        with self.assertRaises(description.DescriptionError):
            parse("enum-table Policy = ResolutionPolicy\n")

    def test_class_registrations_list_their_bindings_in_order(self):
        m = parse("class A\n  static g ()\n  f ()\n  new ()\nclass B\n  h () [custom]\nclass C\n")
        text = emit.emit_all(m, "t.bind")["lua_t_auto_1.cpp"]
        self.assertIn('{"new", lua_t_A_constructor},\n        {"f", lua_t_A_f},\n        {"g", lua_t_A_g},', text)
        # A hand-written body is registered guarded.
        self.assertIn('{"h", bindings::guarded<lua_t_B_h>},', text)
        self.assertIn("typeid(cc::A).name(), methods, bindings::collector_for<cc::A>(), "
                      "bindings::instance_test_for<cc::A>())", text)
        self.assertIn('int lua_t_C_register(lua_State* L) { return bindings::register_class(L, "C", "t.C", "",'
                      ' typeid(cc::C).name(), nullptr, nullptr, bindings::instance_test_for<cc::C>()); }', text)

    def test_a_build_run_rewrites_the_interface_only_when_importers_read_a_change(self):
        self.write("base/more.bind", "class Sprite : Node\n  g ()\n")
        base = self.write("base.bind", "module cc\n  lua-namespace cc\n  binding-prefix lua_cc_\n"
                          "  register lua_cc_register_module\npart base/more.bind\n"
                          "include \"2d/Node.h\"\nclass Node\n  f ()\norder\n  Node Sprite\n")
        user = self.write("user.bind", HEAD + "import base.bind\nclass W : Node\n  h (Sprite*)\n")
        out, faces = (os.path.join(self.dir.name, n) for n in ("out", "faces"))
        interface = os.path.join(faces, "base.interface")

        def run(path, *extra):
            with contextlib.redirect_stderr(io.StringIO()):
                return bindgen.main([path, out, "--interface-dir", faces, *extra])

        self.assertEqual(run(base), 0)
        os.utime(interface, (1, 1))
        depfile = os.path.join(self.dir.name, "user.d")
        self.assertEqual(run(user, "--depfile", depfile), 0)
        with open(depfile, encoding="utf-8") as f:
            target, read = f.read().split(": ")
        self.assertEqual(target, os.path.join(out, "lua_t_auto.hpp"))
        self.assertEqual(read.split(), [interface], "the importer reads the interface, not the description")
        # (edit of the imported description, whether its interface is rewritten)
        cases = [("  g ()\n  k (int)\n", False), ("  g ()\nclass Label : Node\n", True),
                 ("  g ()\nenum Mode\n", True)]
        for tail, rewritten in cases:
            with self.subTest(tail=tail):
                self.write("base/more.bind", "class Sprite : Node\n" + tail)
                text = "module cc\n  lua-namespace cc\n  binding-prefix lua_cc_\n  register lua_cc_register_module\n" \
                       "part base/more.bind\ninclude \"2d/Node.h\"\nclass Node\n  f ()\norder\n  Node Sprite" + \
                       (" Label" if "Label" in tail else "") + "\n"
                self.write("base.bind", text)
                self.assertEqual(run(base), 0)
                self.assertEqual(os.stat(interface).st_mtime != 1, rewritten)
                os.utime(interface, (1, 1))

    def test_the_depfile_names_a_prerequisite_for_a_module_that_reads_nothing_else(self):
        # A depfile without prerequisites counts as missing, which reruns the step on every build.
        path = self.write("m.bind", HEAD + "class A\n  f ()\n")
        out = os.path.join(self.dir.name, "out")
        depfile = os.path.join(self.dir.name, "m.d")
        self.assertEqual(bindgen.main([path, out, "--depfile", depfile]), 0)
        with open(depfile, encoding="utf-8") as f:
            target, read = f.read().split(": ")
        self.assertEqual(target, os.path.join(out, "lua_t_auto.hpp"))
        self.assertEqual(read.split(), [os.path.abspath(path)])

    def test_a_changed_output_list_fails_the_run_and_is_kept_for_the_next_configure(self):
        path = self.write("m.bind", HEAD + "class A\n  f ()\n")
        out = os.path.join(self.dir.name, "out")
        listing = self.write("out/outputs.txt", "lua_t_auto.hpp;lua_t_auto_module.cpp;lua_t_auto_1.cpp\n")
        self.assertEqual(bindgen.main([path, out, "--listing", listing]), 0)
        self.write("m.bind", HEAD + "  units 2\nclass A\n  f ()\n")
        printed = io.StringIO()
        with contextlib.redirect_stderr(printed):
            self.assertEqual(bindgen.main([path, out, "--listing", listing]), 1)
        self.assertIn("run the build again", printed.getvalue())
        with open(listing, encoding="utf-8") as f:
            self.assertEqual(f.read().strip(), "lua_t_auto.hpp;lua_t_auto_module.cpp;lua_t_auto_1.cpp;lua_t_auto_2.cpp")
        self.assertEqual(bindgen.main([path, out, "--listing", listing]), 0)

    def test_outputs_are_written_only_when_their_text_changed(self):
        # Two units: D is registered in the first, A in the second.
        path = self.write("m.bind", HEAD + "  units 2\nclass A\n  f ()\nclass D\n  g ()\n")
        out = os.path.join(self.dir.name, "out")
        self.assertEqual(bindgen.main([path, out]), 0)
        names = sorted(os.listdir(out))
        for name in names:
            os.utime(os.path.join(out, name), (1, 1))

        def rewritten():
            return [n for n in sorted(os.listdir(out)) if os.stat(os.path.join(out, n)).st_mtime != 1]
        self.assertEqual(bindgen.main([path, out]), 0)
        self.assertEqual(rewritten(), [])
        # A method added to A rewrites A's unit alone: its registration is
        # there, and the header declares no generated binding.
        self.write("m.bind", HEAD + "  units 2\nclass A\n  f ()\n  h (int)\nclass D\n  g ()\n")
        self.assertEqual(bindgen.main([path, out]), 0)
        self.assertEqual(rewritten(), ["lua_t_auto_2.cpp"])
        files = emit.emit_all(description.parse_file(path), "m.bind")
        self.assertIn('{"h", lua_t_A_h},', files["lua_t_auto_2.cpp"])
        self.assertNotIn("lua_t_A_h", files["lua_t_auto.hpp"])
        # Fewer units: the outputs it no longer writes are removed.
        self.write("m.bind", HEAD + "class A\n  f ()\n")
        self.assertEqual(bindgen.main([path, out]), 0)
        self.assertEqual(sorted(os.listdir(out)), ["lua_t_auto.hpp", "lua_t_auto_1.cpp", "lua_t_auto_module.cpp"])

    def test_a_module_written_in_parts_registers_in_its_order(self):
        self.write("m/nodes.bind", "# part\ninclude \"n.h\"\nclass Node : Ref\n  f ()\nclass Sprite : Node\n")
        self.write("m/base.bind", "enum Mode\nclass Ref\n  retain () [custom]\nconstant LIMIT = cc::kLimit\n")
        path = self.write("m.bind", HEAD + "include \"all.h\"\npart m/base.bind\npart m/nodes.bind\n"
                          "order\n  Ref Node\n  LIMIT Sprite\n")
        m = description.parse_file(path)
        self.assertEqual([r.name for r in m.registrations], ["Ref", "Node", "LIMIT", "Sprite"])
        self.assertEqual([c.name for c in m.classes], ["Ref", "Node", "Sprite"])
        self.assertTrue(m.is_enum("Mode"))
        # Each file has its own header group: the module's "all.h" stops at the part.
        self.assertEqual(m.classes[1].includes, ['"n.h"'])
        self.assertEqual(m.classes[0].includes, [])
        self.assertEqual(m.classes[1].path, os.path.join(self.dir.name, "m", "nodes.bind"))
        header = emit.emit_all(m, "m.bind")["lua_t_auto.hpp"]
        self.assertIn("int lua_t_Ref_retain(lua_State* L);", header)
        self.assertNotIn("lua_t_Node_f", header)
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            self.assertEqual(bindgen.main(["--imports", path]), 0)
        self.assertEqual(printed.getvalue().strip().split(";"),
                         [os.path.join(self.dir.name, "m", n) for n in ("base.bind", "nodes.bind")])

    def test_part_and_order_faults_name_their_file_and_line(self):
        self.write("p/ok.bind", "class A\nclass B : A\n")
        self.write("p/module.bind", HEAD)
        self.write("p/nested.bind", "part ok.bind\n")
        self.write("p/order.bind", "order\n  A\n")
        self.write("p/bad.bind", "class C\n  f (int\n")
        cases = [("part p/missing.bind\n", "m.bind:5: no part"),
                 ("part p/ok.bind\npart p/ok.bind\n", "m.bind:6: part 'p/ok.bind' named twice"),
                 ("part p/module.bind\n", "module.bind:1: one 'module"),
                 ("part p/nested.bind\n", "nested.bind:1: a part names no other part"),
                 ("part p/order.bind\n", "order.bind:1: one 'order' line"),
                 ("part p/bad.bind\n", "bad.bind:2: unbalanced"),
                 ("part p/ok.bind\norder\n  A B A\n", "m.bind:6: the order names twice: A"),
                 ("part p/ok.bind\norder\n  A\n", "the order leaves out: B"),
                 ("part p/ok.bind\norder\n  A B Z\n", "the order names no registration: Z"),
                 ("part p/ok.bind\norder\n  B A\n", "ok.bind:2: t.B comes before its base t.A")]
        for body, text in cases:
            with self.subTest(body=body):
                path = self.write("m.bind", HEAD + body)
                with self.assertRaises(description.DescriptionError) as caught:
                    description.parse_file(path)
                self.assertIn(text, str(caught.exception))


class TypeTable(unittest.TestCase):
    def setUp(self):
        self.module = parse("usertype Renderer = cc.Renderer\nenum Mode, Flag -1..3\nopaque Attrs\nclass Node\n")

    def test_each_type_names_one_trait(self):
        cases = {
            "bool": "bt::Bool", "int": "bt::Int<int>", "short": "bt::Int<short>",
            "Mode": "bt::Int<Mode>", "Flag": "bt::Enum<Flag, -1, 3>", "ssize_t": "bt::Int<ssize_t>",
            "unsigned int": "bt::UInt32<unsigned int>", "size_t": "bt::UInt32<size_t>",
            "unsigned short": "bt::UInt16<unsigned short>", "unsigned char": "bt::Byte<unsigned char>",
            "float": "bt::Number<float>", "double": "bt::Number<double>",
            "const std::string&": "bt::String", "const char*": "bt::CString",
            "const Vec2&": "bt::Vec2", "Texture2D::TexParams": "bt::TexParams",
            "Node*": "bt::Object<cc::Node, names::t_Node>", "const Node*": "bt::Object<cc::Node, names::t_Node>",
            "Renderer*": "bt::Object<cc::Renderer, names::cc_Renderer>",
            "const Vec3*": "bt::Object<cc::Vec3, names::cc_Vec3>",
            "const Vector<Node*>&": "bt::Objects<cc::Node>",
            "Map<std::string, Node*>": "bt::ObjectMap<cc::Node>",
            "const std::map<std::string, std::string>&": "bt::StringMap",
            "const timeline::AnimationInfo&": "bt::AnimationInfo",
            "const std::function<void(int)>&": "bt::Function",
            "void*": "bt::None", "float*": "bt::None", "const Size*": "bt::None", "Attrs": "bt::None",
            "void": "bt::Self",
        }
        for text, trait in cases.items():
            with self.subTest(type=text):
                self.assertEqual(typetable.resolve(text, self.module).trait, trait)

    def test_enum_ranges_must_be_ordered_numbers(self):
        for text in ("enum Flag 3..1\n", "enum Flag 0..x\n", "enum Flag 0 .. 3\n"):
            with self.subTest(line=text):
                with self.assertRaises(description.DescriptionError):
                    parse(text)

    def test_unknown_types_stop_the_generator(self):
        for text in ("Mystery", "Mystery*", "Vector<Mystery*>", "Map<std::string, Mystery*>"):
            with self.subTest(type=text):
                with self.assertRaises(typetable.TypeError_):
                    typetable.resolve(text, self.module)


class Emitters(unittest.TestCase):
    def body(self, line, kind="class A"):
        m = parse(f"{kind}\n  {line}\n")
        cls = m.classes[0]
        return "\n".join(emit.binding(m, cls, cls.methods[0]).lines)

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

    def test_one_signature_raises_invalid_arguments_and_several_fall_through(self):
        self.assertIn('if (argc == 2)\n        return bindings::call_all<bt::Self, bt::Int<int>, bt::Number<float>>'
                      '(L, "lua_t_A_f", [self](auto&& a0, auto&& a1) { return self->f(a0, a1); });',
                      self.body("f (int, float)"))
        several = self.body("f (int, float) -> bool | () -> bool")
        self.assertIn("if (argc == 2 && bindings::call_first<bt::Bool, bt::Int<int>, bt::Number<float>>(L, ", several)
        self.assertIn("if (argc == 0 && bindings::call_first<bt::Bool>(L, [self]() { return self->f(); }))", several)
        self.assertLess(several.index("argc == 2"), several.index("argc == 0"))

    def test_the_legacy_style_ends_quietly_and_returns_nothing_for_void(self):
        m = description.parse(HEAD + "  error-style legacy\nclass A\n  f (int, bool = true)\n"
                              "  g () -> int\n  h (int) [error-style=by-kind]\n"
                              "  static make () -> A* | (int, int) -> A* [error-style=by-kind]\n")
        cls = m.classes[0]
        f, g, h, make = ("\n".join(emit.binding(m, cls, x).lines) for x in cls.methods)
        self.assertIn("if (argc == 1)\n        return bindings::call_quiet<bt::Nothing, bt::Int<int>>", f)
        self.assertIn("if (argc == 2)\n        return bindings::call_quiet<bt::Nothing, bt::Int<int>, bt::Bool>", f)
        self.assertIn("bindings::kWrongCountInstance", f)
        self.assertIn("call_quiet<bt::Int<int>>", g)
        # A by-kind method of a legacy module raises as usual, still without a value.
        self.assertIn('call_all<bt::Nothing, bt::Int<int>>(L, "lua_t_A_h"', h)
        self.assertIn("call_first<", make)
        self.assertIn("bindings::kWrongCountBare", make)
        # The legacy texts name the Lua method, `new` included.
        m = description.parse(HEAD + "  error-style legacy\nclass A\n  new ()\n")
        self.assertEqual(m.message_name(m.classes[0], m.classes[0].methods[0]), "t.A:new")
        # Two signatures of one count cannot be told apart without falling through.
        m = description.parse(HEAD + "  error-style legacy\nclass A\n  f (int) | (float)\n")
        with self.assertRaises(typetable.TypeError_):
            emit.binding(m, m.classes[0], m.classes[0].methods[0])

    def test_shorter_counts_pass_the_written_defaults(self):
        text = self.body("f (int, bool = false)")
        self.assertIn("{ return self->f(a0, false); }", text)
        self.assertIn("{ return self->f(a0, a1); }", text)

    def test_a_callable_argument_takes_its_parameter_type(self):
        text = self.body("on (const std::function<void(int)>&, int)")
        self.assertIn("{ return self->on(std::function<void(int)>(a0), a1); }", text)

    def test_kinds_operations_and_reference_results(self):
        cases = [
            ("static make (int) -> A*", "[](auto&& a0) { return cc::A::make(a0); }"),
            ("new (int)", "call_all<bt::New<cc::A, names::t_A>, bt::Int<int>>"),
            ("new (int)", "[](auto&& a0) { return new cc::A(a0); }"),
            ("clear (bool) => clearAll | ()", "{ return self->clearAll(a0); }"),
            ("getName () -> const std::string&", "[self]() -> decltype(auto) { return self->getName(); }"),
            ("getSize () -> Size", "call_all<bt::Size>(L, \"lua_t_A_getSize\", [self]() { return self->getSize(); })"),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertIn(expected, self.body(line))

    def test_a_parameter_without_conversion_never_calls_the_engine(self):
        one = self.body("f (int, void* = nullptr, int = 0)")
        self.assertIn("{ return self->f(a0, nullptr, 0); }", one)
        self.assertEqual(one.count("self->f("), 1)
        # The readers before it run; those after it are not named.
        self.assertIn('call_all<bt::Self, bt::Int<int>, bt::None>(L, "lua_t_A_f", nullptr)', one)
        several = self.body("f (void*) | ()")
        self.assertIn("call_first<bt::Self, bt::None>(L, nullptr)", several)

    def test_each_class_keeps_its_unit_whatever_is_added(self):
        names = [f"C{i}" for i in range(40)]
        m = parse("".join(f"class {n}\n  f ()\n" for n in names))
        m.units = 4
        units = emit.split_units(m)
        self.assertEqual(sorted(c.name for u in units for c in u), sorted(names))
        for unit in units:
            self.assertEqual(unit, [c for c in m.classes if c in unit])   # registration order
        self.assertTrue(all(units), "forty classes leave no unit empty")
        before = {c.name: i for i, u in enumerate(units) for c in u}
        grown = parse("class New\n" + "".join(f"class {n}\n  f ()\n  g ()\n" for n in reversed(names)))
        grown.units = 4
        after = {c.name: i for i, u in enumerate(emit.split_units(grown)) for c in u}
        self.assertEqual({n: after[n] for n in names}, before)


if __name__ == "__main__":
    unittest.main()
