"""The C interface from Python through ctypes, as a binding would use it:
reads the example pack that chunkc packed against the example's sources,
reloads a copy that is replaced by a changed pack, and lays a patch over it.

    python3 c_api_test.py LIBRARY PACK ASSETS_DIR
"""
import ctypes
import os
import shutil
import sys
import tempfile
import unittest

LIBRARY, PACK, ASSETS = sys.argv[1:4]


class Record(ctypes.Structure):
    _fields_ = [
        ("index", ctypes.c_size_t),
        ("kind", ctypes.c_uint32),
        ("id", ctypes.c_void_p),
        ("id_size", ctypes.c_size_t),
        ("path", ctypes.c_void_p),
        ("path_size", ctypes.c_size_t),
        ("properties", ctypes.c_void_p),
        ("properties_size", ctypes.c_size_t),
        ("payload", ctypes.c_void_p),
        ("payload_size", ctypes.c_uint64),
    ]

    def text(self, field):
        return ctypes.string_at(getattr(self, field), getattr(self, field + "_size"))

    def payload_bytes(self):
        return ctypes.string_at(self.payload, self.payload_size)


class Picture(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_uint32), ("layer_type", ctypes.c_uint32),
                ("opacity", ctypes.c_float), ("color_key", ctypes.c_uint32),
                ("sysmem", ctypes.c_uint32)]


class Wave(ctypes.Structure):
    _fields_ = [("volume", ctypes.c_double), ("balance", ctypes.c_double),
                ("loop", ctypes.c_uint32)]


class Changes(ctypes.Structure):
    _fields_ = [(name, kind) for list_name in ("added", "removed", "changed")
                for name, kind in ((list_name, ctypes.POINTER(ctypes.c_char_p)),
                                   (list_name + "_count", ctypes.c_size_t))]

    def ids(self, list_name):
        ids = getattr(self, list_name)
        return [ids[i] for i in range(getattr(self, list_name + "_count"))]


lib = ctypes.CDLL(LIBRARY)
Archive = ctypes.c_void_p
Set = ctypes.c_void_p
ERROR = ctypes.c_char_p, ctypes.c_size_t
for name, result, arguments in [
    ("chunkfile_open", Archive, (ctypes.c_char_p, *ERROR)),
    ("chunkfile_open_memory", Archive, (ctypes.c_char_p, ctypes.c_size_t, *ERROR)),
    ("chunkfile_snapshot", Archive, (Archive,)),
    ("chunkfile_close", None, (Archive,)),
    ("chunkfile_count", ctypes.c_size_t, (Archive,)),
    ("chunkfile_at", ctypes.c_int, (Archive, ctypes.c_size_t, ctypes.POINTER(Record))),
    ("chunkfile_find", ctypes.c_int, (Archive, ctypes.c_char_p, ctypes.POINTER(Record))),
    ("chunkfile_picture_of", ctypes.c_int, (ctypes.POINTER(Record), ctypes.POINTER(Picture))),
    ("chunkfile_wave_of", ctypes.c_int, (ctypes.POINTER(Record), ctypes.POINTER(Wave))),
    ("chunkfile_reload_if_changed", ctypes.c_int,
     (Archive, ctypes.POINTER(ctypes.POINTER(Changes)), *ERROR)),
    ("chunkfile_changes_free", None, (ctypes.POINTER(Changes),)),
    ("chunkfile_set_new", Set, ()),
    ("chunkfile_set_close", None, (Set,)),
    ("chunkfile_set_add", ctypes.c_int, (Set, ctypes.c_char_p, *ERROR)),
    ("chunkfile_set_find", ctypes.c_int,
     (Set, ctypes.c_char_p, ctypes.POINTER(Record), ctypes.POINTER(ctypes.c_size_t))),
]:
    function = getattr(lib, name)
    function.restype = result
    function.argtypes = arguments

EXPECTED = [  # id, kind, path, source
    (b"hero", 1, b"assets\\hero.bmp", "hero.bmp"),
    (b"glow", 1, b"assets\\glow.bmp", "glow.bmp"),
    (b"jump", 2, b"assets\\jump.wav", "jump.wav"),
    (b"level1", 0, b"assets\\level1.dat", "level1.dat"),
]


def open_archive(path):
    error = ctypes.create_string_buffer(256)
    archive = lib.chunkfile_open(os.fsencode(path), error, len(error))
    if not archive:
        raise OSError(error.value.decode(errors="replace"))
    return archive


def find(archive, id):
    record = Record()
    return record if lib.chunkfile_find(archive, id, ctypes.byref(record)) else None


def pack(*records):
    """A chunk file of data records, from (id, payload) pairs."""
    out = b"CHNK"
    for id, payload in records:
        out += id.ljust(128, b"\0") + b"".ljust(128, b"\0")
        out += (0).to_bytes(4, "little") + len(payload).to_bytes(4, "little") + payload
    return out


class TheExamplePack(unittest.TestCase):
    def setUp(self):
        self.archive = open_archive(PACK)
        self.addCleanup(lib.chunkfile_close, self.archive)

    def test_every_record_by_id_and_by_index(self):
        self.assertEqual(lib.chunkfile_count(self.archive), len(EXPECTED))
        for index, (id, kind, path, source) in enumerate(EXPECTED):
            record = find(self.archive, id)
            self.assertIsNotNone(record, id)
            self.assertEqual((record.index, record.kind), (index, kind))
            self.assertEqual(record.text("id"), id)
            self.assertEqual(record.text("path"), path)
            with open(os.path.join(ASSETS, source), "rb") as f:
                self.assertEqual(record.payload_bytes(), f.read())
            by_index = Record()
            self.assertEqual(lib.chunkfile_at(self.archive, index, ctypes.byref(by_index)), 1)
            self.assertEqual(by_index.text("id"), id)
        self.assertIsNone(find(self.archive, b"missing"))

    def test_decoded_properties(self):
        picture, wave = Picture(), Wave()
        glow = find(self.archive, b"glow")
        self.assertEqual(lib.chunkfile_picture_of(ctypes.byref(glow), ctypes.byref(picture)), 1)
        self.assertEqual((picture.layer_type, picture.opacity, picture.color_key, picture.sysmem),
                         (4, 0.5, 0xFF00FF, 1))
        jump = find(self.archive, b"jump")
        self.assertEqual(lib.chunkfile_wave_of(ctypes.byref(jump), ctypes.byref(wave)), 1)
        self.assertEqual((wave.volume, wave.balance, wave.loop), (0.8, 0.25, 1))
        self.assertEqual(lib.chunkfile_picture_of(ctypes.byref(jump), ctypes.byref(picture)), 0)

    def test_a_damaged_image_in_memory(self):
        with open(PACK, "rb") as f:
            image = f.read()
        error = ctypes.create_string_buffer(256)
        self.assertFalse(lib.chunkfile_open_memory(image[:-1], len(image) - 1, error, 256))
        self.assertRegex(error.value, rb"^memory image: record 3 at offset \d+: length 40 runs")


class Reloading(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="chunkfile-python-")
        self.addCleanup(shutil.rmtree, self.folder)
        self.live = os.path.join(self.folder, "live.chk")

    def replace(self, name, image):
        with open(os.path.join(self.folder, "next.chk"), "wb") as f:
            f.write(image)
        os.replace(os.path.join(self.folder, "next.chk"), os.path.join(self.folder, name))

    def test_the_change_list_and_a_snapshot(self):
        self.replace("live.chk", pack((b"a", b"a1"), (b"b", b"b1"), (b"c", b"c1")))
        archive = open_archive(self.live)
        self.addCleanup(lib.chunkfile_close, archive)
        old = lib.chunkfile_snapshot(archive)
        self.addCleanup(lib.chunkfile_close, old)
        self.replace("live.chk", pack((b"a", b"a2"), (b"c", b"c1"), (b"d", b"d1")))
        changes = ctypes.POINTER(Changes)()
        error = ctypes.create_string_buffer(256)
        self.assertEqual(lib.chunkfile_reload_if_changed(archive, ctypes.byref(changes), error,
                                                         256), 1, error.value)
        self.addCleanup(lib.chunkfile_changes_free, changes)
        self.assertEqual(changes.contents.ids("added"), [b"d"])
        self.assertEqual(changes.contents.ids("removed"), [b"b"])
        self.assertEqual(changes.contents.ids("changed"), [b"a"])
        self.assertEqual(find(archive, b"a").payload_bytes(), b"a2")
        self.assertEqual(find(old, b"a").payload_bytes(), b"a1")

    def test_a_damaged_file_is_refused(self):
        self.replace("live.chk", pack((b"a", b"a1")))
        archive = open_archive(self.live)
        self.addCleanup(lib.chunkfile_close, archive)
        self.replace("live.chk", pack((b"a", b"a2"))[:-1])
        changes = ctypes.POINTER(Changes)()
        error = ctypes.create_string_buffer(256)
        self.assertEqual(lib.chunkfile_reload_if_changed(archive, ctypes.byref(changes), error,
                                                         256), -1)
        self.assertFalse(changes)
        self.assertIn(b"record 0 at offset 4: length 2 runs past the end", error.value)
        self.assertEqual(find(archive, b"a").payload_bytes(), b"a1")

    def test_a_patch_over_the_example(self):
        self.replace("patch.chk", pack((b"hero", b"patched"), (b"bonus", b"new")))
        assets = lib.chunkfile_set_new()
        self.addCleanup(lib.chunkfile_set_close, assets)
        error = ctypes.create_string_buffer(256)
        for path in (PACK, os.path.join(self.folder, "patch.chk")):
            self.assertEqual(lib.chunkfile_set_add(assets, os.fsencode(path), error, 256), 1)
        record, member = Record(), ctypes.c_size_t()
        answers = {}
        for id in (b"hero", b"bonus", b"jump"):
            self.assertEqual(lib.chunkfile_set_find(assets, id, ctypes.byref(record),
                                                    ctypes.byref(member)), 1, id)
            answers[id] = (member.value, record.payload_size)
        self.assertEqual(answers, {b"hero": (1, 7), b"bonus": (1, 3), b"jump": (0, 2044)})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
