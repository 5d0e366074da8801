#!/usr/bin/python3
"""Hostile text in every text field of a diagram, turned into a model module
and an FMU's variable table and description by orvel-gen.

For every diagram the generator either refuses it with a message, or writes
files that
  - compile without a warning, in ISO C (trigraphs on) and in GNU C;
  - hold no code the diagram did not ask for: the compiled objects define
    and use the same symbols, with the same sections and the same code
    size, as those of the same diagram with plain names;
  - keep every text exactly: the module, loaded, gives back each name,
    label and str byte for byte (up to a NUL, where C strings end);
  - make a well-formed modelDescription.xml whose attributes read back as
    the texts.

usage: hostile_text_fuzz.py ORVEL_GEN CATALOGUE CC NM OBJDUMP INCLUDE_DIR ROUNDS
"""
import ctypes
import os
import random
import re
import subprocess
import sys
import tempfile
import xml.dom.minidom

GEN, CATALOGUE, CC, NM, OBJDUMP, INCLUDE, ROUNDS = sys.argv[1:8]
ROUNDS = int(ROUNDS)

# Pieces that have broken out of comments, strings and attributes, or made
# the compiler read something else than was written.
PIECES = [
    '*/', '/*', '//', '"', '\\', '\\\n', '??/', '??=', '??\'', '?', "'", '\n', '\r', '\r\n', '\t',
    '\0', '\x01', '\x1b[2J', '\x7f', '#include <stdlib.h>', '#define x', ' __attribute__((constructor)) ',
    'static void f(void){ system("touch hacked"); }', '}', '{', ';', '&', '<', '>', '&amp;',
    ']]>', '<!--', '-->', '%s%n', '\u00e9', '\u202e', '\u2066', '\ufffe', '\U0001F600', ' ', 'x',
    '0', 'Node_1', '$VAR'
]
# Written for the last line of an FMU's variable table: once out of its
# comment it closes the table, adds a function run at load and leaves the
# rest of the file valid C.
INJECTION = ('y */ }; int system(const char *); __attribute__((constructor)) static void f(void) '
             '{ system("touch hacked"); } const int g[] = { 0, /*')

# FMI 2.0's structured names, as far as the unit uses them.
STRUCTURED = r'[A-Za-z_]\w*(\[\d+(,\d+)*\])?(\.[A-Za-z_]\w*(\[\d+(,\d+)*\])?)*'

FIELDS = ['description', 'sig_a', 'sig_b', 'sig_out', 'label', 'str', 'in_description', 'in_unit',
          'out_description', 'out_unit']


def yaml_quoted(text):
    """A YAML double-quoted scalar holding exactly text (as code points)."""
    out = '"'
    for ch in text:
        c = ord(ch)
        if ch == '"':
            out += '\\"'
        elif ch == '\\':
            out += '\\\\'
        elif c < 0x20 or c == 0x7f or 0x80 <= c <= 0x9f or c in (0xfeff, 0xfffe, 0xffff) or \
                0x2000 <= c <= 0x206f:
            out += '\\u%04x' % c if c <= 0xffff else '\\U%08x' % c
        else:
            out += ch
    return out + '"'


def diagram(t, model='fuzz'):
    q = {k: yaml_quoted(v) for k, v in t.items()}
    return f"""model: {model}
description: {q['description']}
tsamp: 0.001
blocks:
  - name: a
    type: constant
    out: [{q['sig_a']}]
    real: {{Value: 1}}
    labels: {{real: [{q['label']}]}}
  - name: b
    type: constant
    out: [{q['sig_b']}]
    real: {{Value: 2}}
  - name: d
    type: soustraction
    in: [{q['sig_a']}, {q['sig_b']}]
    out: [{q['sig_out']}]
  - name: rec
    type: toFile
    in: [{q['sig_out']}]
    str: {q['str']}
fmu:
  inputs:
    - signal: {q['sig_a']}
      description: {q['in_description']}
      unit: {q['in_unit']}
    - signal: {q['sig_b']}
  outputs:
    - signal: {q['sig_out']}
      description: {q['out_description']}
      unit: {q['out_unit']}
"""


def generate(dir, text):
    path = os.path.join(dir, 'fuzz.yaml')
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)
    r = subprocess.run([GEN, '--catalogue', CATALOGUE, '--output-dir', dir, '--fmu', path],
                       capture_output=True, timeout=60)
    return r


def compile_object(source, std, out):
    r = subprocess.run([CC, '-std=' + std, '-Wall', '-Wextra', '-Werror', '-Wno-unused-parameter',
                        '-fPIC', '-I', INCLUDE, '-c', source, '-o', out], capture_output=True)
    if r.returncode != 0:
        raise AssertionError(f'{source} does not compile with -std={std}:\n{r.stderr.decode()}')


def shape(obj):
    """What the object defines and uses, its sections and its code size."""
    syms = subprocess.run([NM, '--format=posix', obj], capture_output=True, check=True).stdout
    symbols = sorted((line.split()[0], line.split()[1]) for line in syms.decode().splitlines())
    heads = subprocess.run([OBJDUMP, '-h', obj], capture_output=True, check=True).stdout.decode()
    sections = {}
    for line in heads.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[0].isdigit():
            sections[parts[1]] = int(parts[2], 16)
    code = {name: size for name, size in sections.items() if name.startswith('.text')}
    return symbols, sorted(sections), code


class Block(ctypes.Structure):
    _fields_ = [('nin', ctypes.c_int), ('nout', ctypes.c_int), ('dimIn', ctypes.c_void_p),
                ('dimOut', ctypes.c_void_p), ('nx', ctypes.c_void_p), ('u', ctypes.c_void_p),
                ('y', ctypes.c_void_p), ('realPar', ctypes.c_void_p), ('realParNum', ctypes.c_int),
                ('intPar', ctypes.c_void_p), ('intParNum', ctypes.c_int), ('str', ctypes.c_char_p),
                ('ptrPar', ctypes.c_void_p), ('realParNames', ctypes.POINTER(ctypes.c_char_p)),
                ('intParNames', ctypes.c_void_p)]


class SignalInfo(ctypes.Structure):
    _fields_ = [('name', ctypes.c_char_p), ('address', ctypes.c_void_p)]


class BlockInfo(ctypes.Structure):
    _fields_ = [('name', ctypes.c_char_p), ('type', ctypes.c_char_p), ('record', ctypes.c_void_p),
                ('real_values', ctypes.c_void_p), ('real_count', ctypes.c_int),
                ('int_values', ctypes.c_void_p), ('int_count', ctypes.c_int),
                ('str', ctypes.c_char_p), ('real', ctypes.c_void_p), ('ints', ctypes.c_void_p),
                ('every', ctypes.c_int), ('offset', ctypes.c_int)]


class Table(ctypes.Structure):
    _fields_ = [('model', ctypes.c_char_p), ('tsamp', ctypes.c_double), ('nblocks', ctypes.c_int),
                ('blocks', ctypes.POINTER(BlockInfo)), ('nsignals', ctypes.c_int),
                ('signals', ctypes.POINTER(SignalInfo)), ('nparameters', ctypes.c_int),
                ('parameters', ctypes.c_void_p)]


def c_bytes(text):
    """What C gives back for text: its UTF-8 bytes up to the first NUL."""
    return text.encode('utf-8').split(b'\0')[0]


def check_texts(dir, module_obj, t):
    """Links the module with do-nothing blocks, runs its init and reads the texts back."""
    undefined = subprocess.run([NM, '-u', module_obj], capture_output=True, check=True).stdout
    stubs = os.path.join(dir, 'stubs.c')
    with open(stubs, 'w') as f:
        for line in undefined.decode().split('\n'):
            if line.strip() and line.split()[-1] != '_GLOBAL_OFFSET_TABLE_':
                f.write('void %s(void) {}\n' % line.split()[-1])
    lib = os.path.join(dir, 'fuzz.so')
    subprocess.run([CC, '-shared', '-fPIC', '-o', lib, module_obj, stubs], check=True)
    so = ctypes.CDLL(lib)
    so.fuzz_init()
    table = Table.in_dll(so, 'fuzz_table')
    signals = [table.signals[k].name for k in range(table.nsignals)]
    want = [c_bytes(t['sig_a']), c_bytes(t['sig_b']), c_bytes(t['sig_out'])]
    assert signals == want, (signals, want)
    assert table.blocks[3].str == c_bytes(t['str']), (table.blocks[3].str, t['str'])
    records = (Block * 4).in_dll(so, 'block_fuzz')
    assert records[3].str == c_bytes(t['str'])
    assert records[0].realParNames[0] == c_bytes(t['label']), (records[0].realParNames[0], t['label'])


def check_description(path, t):
    with open(path, 'rb') as f:
        doc = xml.dom.minidom.parseString(f.read())  # raises when not well formed
    root = doc.documentElement
    assert root.getAttribute('description') == t['description']
    names = [t['sig_a'], t['sig_b'], t['sig_out']]
    structured = all(re.fullmatch(STRUCTURED, n, re.ASCII) for n in names)
    assert root.getAttribute('variableNamingConvention') == ('structured' if structured else 'flat')
    variables = doc.getElementsByTagName('ScalarVariable')
    assert [v.getAttribute('name') for v in variables] == [t['sig_a'], t['sig_b'], t['sig_out']]
    assert variables[0].getAttribute('description') == t['in_description']
    assert variables[2].getAttribute('description') == t['out_description']
    reals = doc.getElementsByTagName('Real')
    assert reals[0].getAttribute('unit') == t['in_unit']
    assert reals[2].getAttribute('unit') == t['out_unit']


def xml_can_hold(text):
    for ch in text:
        c = ord(ch)
        if (c < 0x20 and ch not in '\t\n\r') or c in (0xfffe, 0xffff):
            return False
    return True


XML_FIELDS = [k for k in FIELDS if k not in ('label', 'str')]


def hostile(rng, xml_only):
    pieces = [p for p in PIECES if xml_can_hold(p)] if xml_only else PIECES
    return ''.join(rng.choice(pieces) for _ in range(rng.randint(1, 6)))


def hostile_case(rng, n):
    # Every other diagram keeps to what XML can hold where XML holds it, so
    # that as many reach the compiler as are refused.
    return {k: hostile(rng, n % 2 == 0 and k in XML_FIELDS) for k in FIELDS}


def main():
    rng = random.Random(26)
    failures = 0
    with tempfile.TemporaryDirectory() as top:
        plain = {k: 'plain_%d' % i for i, k in enumerate(FIELDS)}
        ref_dir = os.path.join(top, 'plain')
        os.mkdir(ref_dir)
        r = generate(ref_dir, diagram(plain))
        assert r.returncode == 0, r.stderr.decode()
        gen = os.path.join(ref_dir, 'fuzz_gen')
        reference = {}
        for name in ('fuzz', 'fuzz_fmu'):
            compile_object(os.path.join(gen, name + '.c'), 'gnu11', os.path.join(gen, name + '.o'))
            reference[name] = shape(os.path.join(gen, name + '.o'))

        cases = [dict(plain, **{k: INJECTION}) for k in FIELDS]
        cases += [hostile_case(rng, n) for n in range(ROUNDS)]
        accepted = refused = 0
        for n, t in enumerate(cases):
            # Signal names must differ for the diagram to make sense.
            if len({t['sig_a'], t['sig_b'], t['sig_out']}) < 3:
                t['sig_b'] += '_b'
                t['sig_out'] += '_out'
            d = os.path.join(top, 'case%d' % n)
            os.mkdir(d)
            try:
                r = generate(d, diagram(t))
                if r.returncode != 0:
                    # Refused: with a message, and only for text XML cannot hold.
                    assert r.returncode == 1 and r.stderr, (r.returncode, r.stderr)
                    assert not all(xml_can_hold(t[k]) for k in XML_FIELDS), r.stderr.decode()
                    assert not os.path.exists(os.path.join(d, 'fuzz_gen', 'fuzz_fmu.c'))
                    refused += 1
                    continue
                accepted += 1
                gen = os.path.join(d, 'fuzz_gen')
                for name in ('fuzz', 'fuzz_fmu'):
                    for std in ('c11', 'gnu11'):
                        obj = os.path.join(gen, '%s.%s.o' % (name, std))
                        compile_object(os.path.join(gen, name + '.c'), std, obj)
                        got = shape(obj)
                        assert got == reference[name], \
                            f'{name}.c holds code the diagram did not ask for:\n{got}\n{reference[name]}'
                check_texts(d, os.path.join(gen, 'fuzz.c11.o'), t)
                check_description(os.path.join(gen, 'modelDescription.xml'), t)
                assert not os.path.exists(os.path.join(d, 'hacked'))
            except Exception as e:  # noqa: BLE001 - report every failing case
                failures += 1
                print('case %d %r: %s' % (n, t, e))
        # Names that must be identifiers are refused when they are not.
        for bad in ('y */ x', 'a b', '9a', 'caf\u00e9'):
            d = os.path.join(top, 'model_%d' % len(bad))
            os.makedirs(d, exist_ok=True)
            r = generate(d, diagram(plain, model=yaml_quoted(bad)))
            if r.returncode != 1 or b'is not a C identifier' not in r.stderr:
                failures += 1
                print('model name %r: %r' % (bad, r.stderr))
        print('%d diagrams accepted and checked, %d refused, %d failures' %
              (accepted, refused, failures))
        if accepted < len(cases) // 4:
            print('too few diagrams accepted to check the writers')
            failures += 1
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
