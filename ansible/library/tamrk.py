# The settings file of Tamrik (TAMRK.INF) from Ansible, through tamrkcfg: the keys given
# are set (or put back to their defaults), the file is written only when a byte of it
# changes, and check and diff mode come from tamrkcfg's own -n and -v.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: tamrk
short_description: Set keys of Tamrik's settings file (TAMRK.INF)
description:
  - Sets keys of the binary settings file that Tamsetup edits, through C(tamrkcfg) on the
    host, with the same loading, checks and safe save as the editor.
  - The file is written only when a byte of it would change, and the task reports
    C(changed) only then; a second run with the same keys reports C(ok).
  - Check mode runs C(tamrkcfg -n) and writes nothing; diff mode shows each changed key
    with its value before and after, as C(tamrkcfg -v) names them.
  - The options follow the shape of M(community.general.ini_file) and
    M(community.general.git_config).
version_added: "3.032"
options:
  path:
    description:
      - The settings file on the host.
    type: path
    required: true
    aliases: [dest]
  values:
    description:
      - Keys and values in the words of the text form (C(tamrkcfg keys --describe) lists
        them), such as the key C(session.poll_period) with the value C(10).
      - A path is taken as typed in the editor (tidied); quote it as the text form writes it
        (in double quotes within the YAML string) to keep it as it stands.
      - YAML reads a bare yes or no as a boolean; it is passed on as C(yes) or C(no). Quote
        the other switch words (C('auto'), C('blocked')).
      - With I(state=absent), the keys (or groups such as C(files)) are put back to the
        defaults of a new file and their values are not used.
    type: dict
  src:
    description:
      - A text form on the host (as C(tamrkcfg dump) writes it, whole or in part) whose keys
        are written over the file as it is; the keys it leaves out keep their values.
      - Mutually exclusive with I(values).
    type: path
  state:
    description:
      - C(present) sets the keys; C(absent) puts them back to their defaults.
    type: str
    choices: [absent, present]
    default: present
  create:
    description:
      - Make the file with the defaults when it does not exist. With C(false), a missing
        file fails the task.
    type: bool
    default: true
  force:
    description:
      - Write a file that the editor would warn about (longer than 843 bytes, of a newer
        version, of an older generation); C(tamrkcfg --force).
    type: bool
    default: false
  any_value:
    description:
      - Write a value the editor's field can't show (a number past 99 in a two-cell
        field); C(tamrkcfg --any-value).
    type: bool
    default: false
  binary:
    description:
      - The tamrkcfg program; found on the host's PATH when not given.
    type: path
notes:
  - Supports C(check_mode) and C(diff) mode.
  - Runs on the host that holds the file; tamrkcfg must be installed there (the Debian
    package C(tamsetup) has it).
author:
  - Tamsetup
"""

EXAMPLES = r"""
- name: Poll every 10 seconds, with the mouse
  tamrk:
    path: /bbs/node1/tamrk.inf
    values:
      session.poll_period: 10
      session.mouse: yes

- name: The node's own part, from a text shipped beside the playbook
  tamrk:
    path: /bbs/node3/tamrk.inf
    src: /etc/tamrk/node3.txt

- name: The paths back to their defaults
  tamrk:
    path: /bbs/node1/tamrk.inf
    values:
      files:
    state: absent
"""

RETURN = r"""
changes:
  description: The keys whose stored bytes changed (or would, in check mode).
  returned: always
  type: list
  elements: dict
  sample: [{"key": "session.poll_period", "before": "5", "after": "10"}]
created:
  description: Whether the file was made (or would be, in check mode).
  returned: always
  type: bool
"""

import os

from ansible.module_utils.basic import AnsibleModule


def switch_word(value):
    if isinstance(value, bool):
        return "yes" if value else "no"
    return str(value)


def parse_changes(path, lines):
    # tamrkcfg -v: "key: old -> new", "key: rewritten", "FILE: new file", "FILE: rewritten, ...".
    changes = []
    for line in lines.splitlines():
        if line.startswith(path + ": "):
            continue
        key, _, rest = line.partition(": ")
        before, arrow, after = rest.partition(" -> ")
        if arrow:
            changes.append({"key": key, "before": before, "after": after})
        else:
            changes.append({"key": key, "before": rest, "after": rest})
    return changes


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path", required=True, aliases=["dest"]),
            values=dict(type="dict"),
            src=dict(type="path"),
            state=dict(type="str", default="present", choices=["absent", "present"]),
            create=dict(type="bool", default=True),
            force=dict(type="bool", default=False),
            any_value=dict(type="bool", default=False),
            binary=dict(type="path"),
        ),
        mutually_exclusive=[["values", "src"]],
        required_one_of=[["values", "src"]],
        supports_check_mode=True,
    )
    params = module.params
    path = params["path"]
    binary = params["binary"] or module.get_bin_path("tamrkcfg", required=True)
    if params["state"] == "absent" and params["src"]:
        module.fail_json(msg="state=absent takes keys in values, not src")

    flags = ["-v"]
    if module.check_mode:
        flags.append("-n")
    if params["force"]:
        flags.append("--force")
    if params["any_value"]:
        flags.append("--any-value")

    created = False
    if not os.path.lexists(path):
        if not params["create"]:
            module.fail_json(msg="%s does not exist (create: true makes it)" % path)
        created = True
        if module.check_mode:
            # Nothing to compare with: the file would be made.
            module.exit_json(changed=True, created=True, changes=[],
                             diff=dict(before="", after="%s: new file\n" % path))
        rc, out, err = module.run_command([binary, "-f", path, "new"])
        if rc != 0:
            module.fail_json(msg=err.strip() or "tamrkcfg new failed", rc=rc)

    if params["src"]:
        command = [binary, "-f", path, "load"] + flags + ["--base", path, params["src"]]
    elif params["state"] == "absent":
        command = [binary, "-f", path, "reset"] + flags + list(params["values"].keys())
    else:
        pairs = ["%s=%s" % (key, switch_word(value)) for key, value in params["values"].items()]
        command = [binary, "-f", path, "set"] + flags + pairs
    rc, out, err = module.run_command(command)
    # -n: 1 would change, 0 would not; a real run: 0, and its lines say what changed. The
    # one rule behind both: a byte the write would put on disk differs from the byte there.
    if rc not in (0, 1) or (rc == 1 and not module.check_mode):
        module.fail_json(msg=(err or out).strip() or "tamrkcfg failed", rc=rc, cmd=command)
    changes = parse_changes(path, out)
    changed = created or (rc == 1 if module.check_mode else bool(out))

    result = dict(changed=changed, changes=changes, created=created)
    if module._diff:
        before = "".join("%s = %s\n" % (c["key"], c["before"]) for c in changes)
        after = "".join("%s = %s\n" % (c["key"], c["after"]) for c in changes)
        result["diff"] = dict(
            before=before if not created else "",
            after=after,
            before_header="%s (before)" % path,
            after_header="%s (after)" % path,
        )
    module.exit_json(**result)


if __name__ == "__main__":
    main()
