"""What the benchmark takes for a full report."""

import unittest

import contenders
from contenders import Contender, require_one_line_each

KDEL = Contender(["kdel"], ".kiv.out", contenders._KDEL_ENTRY)
SSH = Contender(["ssh"], "output", contenders._RM_FILE)


class ReportTest(unittest.TestCase):
    def test_one_line_for_each_entry_and_no_more(self):
        kdel_full = (b"TARGET 127.0.0.1:4000:target\n"
                     b"OK 0000 FR 00000001 ./a\n"
                     b"NG 0102 FR 00000002 ./b c\n"
                     b"OK 0000 FR 00000003 ./d/e\n"
                     b"EXIT 0 REASON 0000\n")
        ssh_full = b"removed 'target/a'\nremoved 'target/b c'\nremoved directory 'target/d'\nremoved 'target/d/e'\n"
        cases = [
            (KDEL, kdel_full, True),
            # Five lines for three entries, but two of the entries' are lost.
            (KDEL, b"TARGET 127.0.0.1:4000:target\nOK 0000 FR 00000001 ./a\nEXIT 0 REASON 0000\n", False),
            (KDEL, kdel_full.replace(b"./d/e", b"./a"), False),
            (KDEL, kdel_full + b"OK 0000 FR 00000004 ./f\n", False),
            (SSH, ssh_full, True),
            (SSH, ssh_full.replace(b"removed 'target/a'\n", b"removed directory 'target/x'\n"), False),
        ]
        for contender, report, full in cases:
            with self.subTest(report=report):
                if full:
                    require_one_line_each(contender, report, 3)
                else:
                    with self.assertRaises(SystemExit):
                        require_one_line_each(contender, report, 3)


if __name__ == "__main__":
    unittest.main()
