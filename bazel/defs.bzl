"""Bazel rules for chunkc: chunk files as build outputs.

    load("@chunkc//bazel:defs.bzl", "CHUNKFILE_COPTS", "chunk_file")

    chunk_file(
        name = "assets",
        script = "assets.chs",
        srcs = glob(["art/**", "sounds/**"]),
        outs = ["assets.chk"],
        header = "assets.h",  # optional: the records as C++ constants
    )

    cc_binary(
        name = "game",
        srcs = ["main.cpp"],
        copts = CHUNKFILE_COPTS,
        data = [":assets"],
        deps = ["@chunkc//:chunkfile"],
    )
"""

# What a target that includes the reader library's headers needs: C++20.
CHUNKFILE_COPTS = ["-std=c++20"]

def _folder(parts):
    return "/".join([part for part in parts if part]) or "."

def _chunk_file_impl(ctx):
    for src in ctx.files.srcs:
        if not src.is_source:
            fail("%s is made by the build: chunk_file packs source files, which chunkc reads " %
                 src.short_path + "from the package's folder", attr = "srcs")

    # The script's source paths are taken from the package's folder, its
    # chunk file paths from the package's output folder.
    source_dir = _folder([ctx.label.workspace_root, ctx.label.package])
    out_dir = _folder([ctx.bin_dir.path, ctx.label.workspace_root, ctx.label.package])

    args = ctx.actions.args()
    args.add(ctx.executable._chunkc)
    args.add(ctx.file.script)
    args.add(source_dir)
    args.add(out_dir)
    args.add_all(ctx.outputs.outs, before_each = "--out")
    args.add_all(ctx.files.srcs, before_each = "--src")
    outputs = list(ctx.outputs.outs)
    if ctx.outputs.header:
        args.add("--header", ctx.outputs.header)
        outputs.append(ctx.outputs.header)
    ctx.actions.run(
        executable = ctx.executable._pack,
        arguments = [args],
        inputs = [ctx.file.script] + ctx.files.srcs,
        tools = [ctx.executable._chunkc],
        outputs = outputs,
        mnemonic = "ChunkFile",
        progress_message = "Packing %s with chunkc" % ctx.file.script.short_path,
    )
    # The header is reached by its own label (":assets.h"), so that
    # $(rootpath :assets) stays the one chunk file.
    return [DefaultInfo(
        files = depset(ctx.outputs.outs),
        runfiles = ctx.runfiles(files = ctx.outputs.outs),
    )]

chunk_file = rule(
    implementation = _chunk_file_impl,
    doc = """Packs the sources a chunkc script names into the chunk files it creates.

The action runs chunkc as `chunkc --sourcedir <package> --outdir <package's
output folder> <script>`, in the sandbox where there is one. It fails, naming
each, when the script names a source that srcs does not declare, or creates
a chunk file that outs does not declare (or the other way round).
""",
    attrs = {
        "script": attr.label(
            doc = "The chunkc script.",
            allow_single_file = True,
            mandatory = True,
        ),
        "srcs": attr.label_list(
            doc = "Every source file the script names, at the path it names it by from the package.",
            allow_files = True,
        ),
        "outs": attr.output_list(
            doc = "Every chunk file the script creates, at its path in the package.",
            allow_empty = False,
            mandatory = True,
        ),
        "header": attr.output(
            doc = "A C++ header naming every record as a constant (chunkc --header), for " +
                  "chunkfile::Archive::find; list it in a cc target's srcs or hdrs.",
        ),
        "_chunkc": attr.label(
            default = Label("//:chunkc"),
            executable = True,
            cfg = "exec",
        ),
        "_pack": attr.label(
            default = Label("//bazel:pack_chunk_files.sh"),
            allow_single_file = True,
            executable = True,
            cfg = "exec",
        ),
    },
)
