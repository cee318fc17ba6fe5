# Seeds for the ar and ZIP fuzz targets, written at run time:
#   make_seeds.py AR_DIR ZIP_DIR
import io, os, struct, sys, zipfile

ar_dir, zip_dir = sys.argv[1], sys.argv[2]
os.makedirs(ar_dir, exist_ok=True)
os.makedirs(zip_dir, exist_ok=True)

def field(text, width):
    return text.encode().ljust(width, b' ')

def header(name, size):
    return (field(name, 16) + field('0', 12) + field('0', 6) + field('0', 6) + field('644', 8) +
            field(str(size), 10) + b'`\n')

def archive(members, symbols, long_names=False):
    # members: [(name, bytes)]; symbols: [(name, member index)]
    names_blob = b''
    entries = []
    for name, body in members:
        if long_names and len(name) > 15:
            entries.append(('/%d' % len(names_blob), body))
            names_blob += name.encode() + b'/\n'
        else:
            entries.append((name + '/', body))
    table_names = b''.join(s.encode() + b'\0' for s, _ in symbols)
    table_size = 4 + 4 * len(symbols) + len(table_names)
    at = 8 + 60 + table_size + (table_size & 1)
    if names_blob:
        at += 60 + len(names_blob) + (len(names_blob) & 1)
    offsets = []
    for name, body in entries:
        offsets.append(at)
        at += 60 + len(body) + (len(body) & 1)
    table = struct.pack('>I', len(symbols)) + b''.join(struct.pack('>I', offsets[i]) for _, i in symbols)
    out = b'!<arch>\n' + header('/', table_size) + table + table_names
    if table_size & 1: out += b'\n'
    if names_blob:
        out += header('//', len(names_blob)) + names_blob
        if len(names_blob) & 1: out += b'\n'
    for name, body in entries:
        out += header(name, len(body)) + body
        if len(body) & 1: out += b'\n'
    return out

seeds = {
    'one': archive([('a.o', b'OFSTEST one')], [('f', 0)]),
    'two': archive([('a.o', b'x' * 33), ('b.o', b'yy')], [('f', 0), ('g', 1), ('h', 1)]),
    'long': archive([('a_rather_long_member_name.o', b'z' * 10), ('c.o', b'')], [('k', 0)], long_names=True),
}
for name, data in seeds.items():
    open(os.path.join(ar_dir, name), 'wb').write(data)

def zip_seed(member, build):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w') as z:
        build(z)
    name = member.encode()
    return bytes([len(name)]) + name + buffer.getvalue()

body = bytes((i * 131 + 1) & 0xFF for i in range(3000))
zips = {
    'stored': zip_seed('a.o', lambda z: z.writestr('a.o', body, compress_type=zipfile.ZIP_STORED)),
    'deflate': zip_seed('a.o', lambda z: z.writestr('a.o', body, compress_type=zipfile.ZIP_DEFLATED)),
    'bzip2': zip_seed('b.o', lambda z: (z.writestr('a.o', b'a'), z.writestr('b.o', body, compress_type=zipfile.ZIP_BZIP2))),
    'lzma': zip_seed('dir/c.o', lambda z: z.writestr('dir/c.o', body[:500], compress_type=zipfile.ZIP_LZMA)),
    'empty': zip_seed('e.o', lambda z: z.writestr('e.o', b'')),
}
for name, data in zips.items():
    open(os.path.join(zip_dir, name), 'wb').write(data)
