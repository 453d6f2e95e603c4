#!/usr/bin/env python3
"""The free-accessor check catches what it is there for: each case writes one
file of a model folder into a temporary tree, runs the check over it and
expects it to fail naming the file, line and accessor, or to pass.

Usage: free_accessors_test.py CHECK   (the path of free_accessors.py)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = None


class FreeAccessors(unittest.TestCase):
    def run_check(self, path, text):
        root = tempfile.mkdtemp()
        try:
            os.makedirs(os.path.join(root, "orders/model"), exist_ok=True)
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
            p = subprocess.run([sys.executable, CHECK, root, "orders/model"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            return p.returncode, p.stdout
        finally:
            shutil.rmtree(root)

    def expect_fail(self, text, named, path="orders/model/Dlg.cpp"):
        code, out = self.run_check(path, text)
        self.assertEqual(code, 1, out)
        self.assertIn(named, out)

    def expect_pass(self, text, path="orders/model/Dlg.cpp"):
        code, out = self.run_check(path, text)
        self.assertEqual(code, 0, out)

    def test_free_calls_fail(self):
        cases = [
            ("void F() {\n    if (!ProtocolServices()) return;\n}\n", "orders/model/Dlg.cpp:2: ProtocolServices()"),
            ("void F() { OrderHost().WriteTradeLog(r); }\n", "orders/model/Dlg.cpp:1: OrderHost()"),
            ("auto* s = CurrentSession();\n", "CurrentSession()"),
            ("bool b = a && !TradingLists();\n", "TradingLists()"),
            ("int x = ok ? 1 : CommandList()->Size();\n", "CommandList()"),
            ("return MarketHost().IsDllUser();\n", "MarketHost()"),
            ("f(x, OrderDialogs().OrderDlg());\n", "OrderDialogs()"),
            ("auto p = SessionContext().ProtocolServices();\n", "SessionContext()"),
        ]
        for text, named in cases:
            with self.subTest(text=text):
                self.expect_fail(text, named)

    def test_a_header_of_the_folder_counts(self):
        self.expect_fail("inline bool Up() { return ProtocolServices() != nullptr; }\n",
                         "orders/model/Dlg.h:1: ProtocolServices()", path="orders/model/Dlg.h")

    def test_calls_through_a_session_and_declarations_pass(self):
        for text in [
            "if (!host_.Context().ProtocolServices()) return;\n",
            "group->Context().OrderHost().WriteTradeLog(r);\n",
            "TSessionContext& Context() const override { return context_; }\n",
            "IOrderHost& OrderHost() const;\n",
            "IOrderHost &OrderHost();\n",
            "TCommandList* CommandList() const { return Parts.CommandList; }\n",
            "IMarketHost& TSessionContext::MarketHost() const { return x; }\n",
            "// ProtocolServices() is no longer called here\n",
            "/* OrderHost()\n   TradingLists() */ int x;\n",
            'const char* t = "OrderHost() and \\"ProtocolServices()\\"";\n',
            "int ProtocolServicesCount();\nint n = ProtocolServicesCount();\n",
        ]:
            with self.subTest(text=text):
                self.expect_pass(text)

    def test_folders_not_checked_pass(self):
        self.expect_pass("void F() { ProtocolServices()->Send(); }\n", path="market/Orders.cpp")


if __name__ == "__main__":
    CHECK = os.path.abspath(sys.argv.pop(1))
    unittest.main()
