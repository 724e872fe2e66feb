#!/usr/bin/python3
"""Rewrites a text-row recogniser graph so that OpenCV 4.6 dnn runs it.

OpenCV 4.6 refuses three patterns of exported CTC recognisers:
  * Reshape targets computed at run time (Shape -> Gather/Slice -> Concat);
  * layer norms spelled out as ReduceMean/Sub/Pow/ReduceMean/Add/Sqrt/Div
    over the last axis;
  * Mul/Add of a rank-3 tensor by a 1-D constant of its last dimension
    (4.6 broadcasts such a constant along axis 1).
The rewrite keeps the batch and the width free: a Reshape target entry read
from the same axis of a tensor becomes 0 ("keep that dimension"), any other
entry read at run time becomes -1 ("what is left"). One converted file thus
serves every batch of rows the recogniser sees, whatever its width.

Usage:
  convert_recognizer.py convert SOURCE.onnx TARGET.onnx [--keys KEYS.txt]
  convert_recognizer.py verify ORIGINAL.onnx CONVERTED.onnx --node-modules DIR
                        --rows DIR [--report FILE]
"""

import argparse
import glob
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
import onnx
from onnx import helper, numpy_helper, shape_inference

HEIGHT = 48
BATCH = 6


# ---------------------------------------------------------------- the rewrite

def _constants(graph):
    values = {}
    for init in graph.initializer:
        values[init.name] = numpy_helper.to_array(init)
    for node in graph.node:
        if node.op_type == "Constant":
            for attr in node.attribute:
                if attr.name == "value":
                    values[node.output[0]] = numpy_helper.to_array(attr.t)
    return values


def _attrs(node):
    return {a.name: helper.get_attribute_value(a) for a in node.attribute}


def _shape_items(name, producers, constants):
    """A run-time shape tensor as a list of items: ('const', v) or ('dim', tensor, axis).

    Returns None when the value is not a plain function of tensor shapes."""
    if name in constants:
        return [("const", int(v)) for v in np.asarray(constants[name]).reshape(-1)]
    node = producers.get(name)
    if node is None:
        return None
    op = node.op_type
    if op == "Shape":
        rank = None  # resolved lazily by the caller through axis indices
        return [("shape", node.input[0], rank)]
    if op == "Cast" or op == "Identity":
        return _shape_items(node.input[0], producers, constants)
    if op == "Concat":
        items = []
        for source in node.input:
            part = _shape_items(source, producers, constants)
            if part is None:
                return None
            items.extend(part)
        return items
    if op in ("Slice", "Gather", "Unsqueeze", "Squeeze"):
        source = _shape_items(node.input[0], producers, constants)
        if source is None:
            return None
        if len(source) == 1 and source[0][0] == "shape":
            whole = source[0][1]
            if op == "Slice":
                a = _attrs(node)
                starts, ends = a.get("starts"), a.get("ends")
                if starts is None or len(starts) != 1 or a.get("axes", [0]) != [0] or a.get("steps", [1]) != [1]:
                    return None
                if starts[0] < 0 or ends[0] < 0:
                    return None
                return [("dim", whole, k) for k in range(starts[0], min(ends[0], 16))]
            if op == "Gather":
                index = constants.get(node.input[1])
                if index is None:
                    return None
                return [("dim", whole, int(k)) for k in np.asarray(index).reshape(-1)]
            return None
        if op == "Slice":
            a = _attrs(node)
            starts, ends = a.get("starts"), a.get("ends")
            if starts is None or len(starts) != 1:
                return None
            return source[starts[0]:ends[0]]
        if op == "Gather":
            index = constants.get(node.input[1])
            if index is None:
                return None
            return [source[int(k)] for k in np.asarray(index).reshape(-1)]
        return source  # Unsqueeze/Squeeze of a 0-d/1-d shape value
    return None


def _fold_reshapes(graph, constants, report):
    producers = {o: n for n in graph.node for o in n.output}
    added = []
    for node in graph.node:
        if node.op_type != "Reshape" or node.input[1] in constants:
            continue
        items = _shape_items(node.input[1], producers, constants)
        if items is None or any(i[0] == "shape" for i in items):
            raise RuntimeError("cannot fold the shape of Reshape %s" % node.name)
        target = []
        for position, item in enumerate(items):
            if item[0] == "const":
                target.append(item[1])
            elif item[2] == position:
                target.append(0)
            else:
                target.append(-1)
        if target.count(-1) > 1:
            raise RuntimeError("Reshape %s needs more than one free dimension" % node.name)
        name = node.output[0] + "__folded_shape"
        added.append(numpy_helper.from_array(np.array(target, dtype=np.int64), name))
        node.input[1] = name
        constants[name] = np.array(target, dtype=np.int64)
        report["reshapes"].append(target)
    graph.initializer.extend(added)


def _consumers(graph):
    users = {}
    for node in graph.node:
        for name in node.input:
            users.setdefault(name, []).append(node)
    return users


def _single(users, name, op):
    nodes = users.get(name, [])
    if len(nodes) != 1 or nodes[0].op_type != op:
        return None
    return nodes[0]


def _last_axis(node, rank):
    axes = _attrs(node).get("axes")
    return axes is not None and len(axes) == 1 and (axes[0] == -1 or axes[0] == rank - 1)


def _layer_norm_nodes(x, out, width, eps, constants, added):
    """(x - mean) / sqrt(var + eps) over the last axis, in layers OpenCV 4.6 has.

    OpenCV's MVN divides by (std + eps), not sqrt(var + eps). Two entries +a
    and -a appended to the centred row (2a^2 = width * eps) keep its mean at
    zero and raise its variance to width/(width+2) * (var + eps), so MVN with
    no eps, cut back to the row and scaled by sqrt(width/(width+2)), is the
    layer norm exactly."""
    a = float(np.sqrt(width * eps / 2.0))
    scale = out + "__scale"
    added.append(numpy_helper.from_array(np.array(np.sqrt(width / (width + 2.0)), np.float32), scale))
    constants[scale] = None
    return [
        helper.make_node("Unsqueeze", [x], [out + "__4d"], axes=[3]),
        helper.make_node("MVN", [out + "__4d"], [out + "__centred"], eps=0.0, across_channels=0,
                         normalize_variance=0),
        helper.make_node("Pad", [out + "__centred"], [out + "__plus"], mode="constant",
                         pads=[0, 0, 0, 0, 0, 0, 1, 0], value=a),
        helper.make_node("Pad", [out + "__plus"], [out + "__padded"], mode="constant",
                         pads=[0, 0, 0, 0, 0, 0, 1, 0], value=-a),
        helper.make_node("MVN", [out + "__padded"], [out + "__mvn"], eps=0.0, across_channels=0,
                         normalize_variance=1),
        helper.make_node("Slice", [out + "__mvn"], [out + "__cut"], axes=[2], starts=[0], ends=[width]),
        helper.make_node("Squeeze", [out + "__cut"], [out + "__3d"], axes=[3]),
        helper.make_node("Mul", [out + "__3d", scale], [out]),
    ]


def _rewrite_layer_norms(graph, constants, dims, report):
    users = _consumers(graph)
    added = []
    replace = {}  # first node of a pattern -> new nodes; other nodes dropped
    dropped = set()
    for mean in graph.node:
        if mean.op_type != "ReduceMean" or len(dims.get(mean.input[0], [])) != 3 or not _last_axis(mean, 3):
            continue
        x = mean.input[0]
        sub = _single(users, mean.output[0], "Sub")
        if sub is None or list(sub.input) != [x, mean.output[0]]:
            continue
        centred = sub.output[0]
        around = users.get(centred, [])
        pow_node = next((n for n in around if n.op_type == "Pow"), None)
        div = next((n for n in around if n.op_type == "Div"), None)
        if pow_node is None or div is None or len(around) != 2:
            continue
        exponent = constants.get(pow_node.input[1])
        if exponent is None or float(np.asarray(exponent).reshape(-1)[0]) != 2.0:
            continue
        var = _single(users, pow_node.output[0], "ReduceMean")
        if var is None or not _last_axis(var, 3):
            continue
        add = _single(users, var.output[0], "Add")
        if add is None:
            continue
        eps_name = add.input[1] if add.input[0] == var.output[0] else add.input[0]
        if eps_name not in constants:
            continue
        eps = float(np.asarray(constants[eps_name]).reshape(-1)[0])
        sqrt = _single(users, add.output[0], "Sqrt")
        if sqrt is None or list(div.input) != [centred, sqrt.output[0]]:
            continue
        stem = div.output[0]
        width = dims.get(x, [0, 0, 0])[2]
        if width <= 0:
            continue
        replace[id(mean)] = _layer_norm_nodes(x, stem, width, eps, constants, added)
        for n in (sub, pow_node, var, add, sqrt, div):
            dropped.add(id(n))
        report["layer_norms"] += 1
    graph.initializer.extend(added)
    if not replace:
        return
    kept = []
    for node in graph.node:
        if id(node) in replace:
            kept.extend(replace[id(node)])
        elif id(node) not in dropped:
            kept.append(node)
    del graph.node[:]
    graph.node.extend(kept)


def _rewrite_row_vectors(graph, constants, dims, report):
    kept = []
    added = []
    for node in graph.node:
        if node.op_type not in ("Mul", "Add") or len(node.input) != 2:
            kept.append(node)
            continue
        a, b = node.input
        if b in constants and a not in constants:
            variable, constant = a, b
        elif a in constants and b not in constants:
            variable, constant = b, a
        else:
            kept.append(node)
            continue
        if constants[constant] is None:
            kept.append(node)
            continue
        value = np.asarray(constants[constant])
        if len(dims.get(variable, [])) != 3 or value.ndim != 1 or value.size <= 1:
            kept.append(node)
            continue
        out = node.output[0]
        column = out + "__column"
        added.append(numpy_helper.from_array(value.reshape(1, -1, 1, 1).astype(value.dtype), column))
        kept.extend([
            helper.make_node("Transpose", [variable], [out + "__t"], perm=[0, 2, 1]),
            helper.make_node("Unsqueeze", [out + "__t"], [out + "__t4"], axes=[3]),
            helper.make_node(node.op_type, [out + "__t4", column], [out + "__op"]),
            helper.make_node("Squeeze", [out + "__op"], [out + "__s"], axes=[3]),
            helper.make_node("Transpose", [out + "__s"], [out], perm=[0, 2, 1]),
        ])
        report["row_vectors"] += 1
    del graph.node[:]
    graph.node.extend(kept)
    graph.initializer.extend(added)


def _prune(graph):
    needed = {o.name for o in graph.output}
    kept = []
    for node in reversed(list(graph.node)):
        if any(o in needed for o in node.output):
            kept.append(node)
            needed.update(i for i in node.input if i)
    removed = len(graph.node) - len(kept)
    kept.reverse()
    del graph.node[:]
    graph.node.extend(kept)
    inits = [i for i in graph.initializer if i.name in needed]
    del graph.initializer[:]
    graph.initializer.extend(inits)
    return removed


def _dims(model, example_shape):
    """Dimensions of every tensor, inferred on a copy with a fixed input shape."""
    probe = onnx.ModelProto()
    probe.CopyFrom(model)
    dims = probe.graph.input[0].type.tensor_type.shape.dim
    for dim, value in zip(dims, example_shape):
        dim.Clear()
        dim.dim_value = value
    inferred = shape_inference.infer_shapes(probe)
    dims = {}
    for info in list(inferred.graph.value_info) + list(inferred.graph.input) + list(inferred.graph.output):
        t = info.type.tensor_type
        if t.HasField("shape"):
            dims[info.name] = [d.dim_value if d.HasField("dim_value") else 0 for d in t.shape.dim]
    return dims


def convert(model, characters=None, example_shape=(1, 3, HEIGHT, 320)):
    """Returns the rewritten model and a report of what changed."""
    out = onnx.ModelProto()
    out.CopyFrom(model)
    graph = out.graph
    report = {"reshapes": [], "layer_norms": 0, "row_vectors": 0, "removed_nodes": 0}
    constants = _constants(graph)
    _fold_reshapes(graph, constants, report)
    report["removed_nodes"] = _prune(graph)
    dims = _dims(out, example_shape)
    _rewrite_layer_norms(graph, constants, dims, report)
    _rewrite_row_vectors(graph, constants, dims, report)
    _prune(graph)
    # OpenCV 4.6 bakes the shapes it sees at import into the network, and its
    # attention layers take one row at a time. The file therefore declares
    # one row of free width and names the shape to import it at; a reader
    # imports it again with the width of each batch it runs.
    for value, dims in ((graph.input[0], (1, None, None, "W")), (graph.output[0], (1, "T", None))):
        for dim, given in zip(value.type.tensor_type.shape.dim, dims):
            if given is not None:
                dim.Clear()
                if isinstance(given, str):
                    dim.dim_param = given
                else:
                    dim.dim_value = given
    _set_metadata(out, "dnn_import_shape", ",".join(str(v) for v in example_shape))
    if characters is not None:
        _set_metadata(out, "character", characters)
    return out, report


def _set_metadata(model, key, value):
    kept = [p for p in model.metadata_props if p.key != key]
    del model.metadata_props[:]
    model.metadata_props.extend(kept)
    entry = model.metadata_props.add()
    entry.key = key
    entry.value = value


def bound_to(model, shape):
    """The serialized model with its input declared at a concrete shape."""
    copy = onnx.ModelProto()
    copy.CopyFrom(model)
    for dim, value in zip(copy.graph.input[0].type.tensor_type.shape.dim, shape):
        dim.Clear()
        dim.dim_value = int(value)
    return copy.SerializeToString()


# ----------------------------------------------------------- verification

def row_tensor(rows):
    """The recogniser's batch tensor: height 48, width from the widest row
    (never below 20/3 of the height), bytes scaled to [-1, 1], zero padding."""
    ratios = [r.shape[1] / r.shape[0] for r in rows]
    width = int(max(20.0 / 3.0, max(ratios)) * HEIGHT)
    tensor = np.zeros((len(rows), 3, HEIGHT, width), np.float32)
    import cv2
    for j, (row, ratio) in enumerate(zip(rows, ratios)):
        w = min(int(np.ceil(ratio * HEIGHT)), width)
        scaled = cv2.resize(row, (w, HEIGHT), interpolation=cv2.INTER_LINEAR)
        tensor[j, :, :, :w] = ((scaled.astype(np.float32) / 255.0 - 0.5) * 2.0).transpose(2, 0, 1)
    return tensor


def row_batches(rows):
    """Rows in ratio order, six to a batch, as the recogniser batches them."""
    order = sorted(range(len(rows)), key=lambda k: rows[k].shape[1] / rows[k].shape[0])
    return [[rows[k] for k in order[i:i + BATCH]] for i in range(0, len(order), BATCH)]


def greedy(probabilities):
    best = probabilities.argmax(axis=-1)
    emitted, previous = [], -1
    for cls in best:
        if cls != 0 and cls != previous:
            emitted.append(int(cls))
        previous = cls
    return emitted


def run_opencv(path, tensors):
    """Outputs of the converted model, run as the library runs it: imported
    at each tensor's width, one row at a time."""
    import cv2
    model = onnx.load(path)
    nets = {}
    outputs = []
    for tensor in tensors:
        key = tensor.shape[1:]
        if key not in nets:
            nets[key] = cv2.dnn.readNetFromONNX(np.frombuffer(bound_to(model, (1,) + key), np.uint8))
        net = nets[key]
        rows = []
        for j in range(tensor.shape[0]):
            net.setInput(np.ascontiguousarray(tensor[j:j + 1]))
            rows.append(net.forward().copy())
        outputs.append(np.concatenate(rows, axis=0))
    return outputs


def run_reference(node_modules, path, tensors, folder):
    manifest = []
    for k, tensor in enumerate(tensors):
        source = os.path.join(folder, "in-%d.f32" % k)
        tensor.astype("<f4").tofile(source)
        manifest.append({"input": source, "shape": list(tensor.shape), "output": os.path.join(folder, "out-%d.f32" % k)})
    listing = os.path.join(folder, "manifest.json")
    with open(listing, "w") as f:
        json.dump(manifest, f)
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference_run.js")
    subprocess.run(["node", script, node_modules, path, listing], check=True, stdout=subprocess.DEVNULL)
    outputs = []
    for item in manifest:
        with open(item["output"] + ".shape") as f:
            shape = json.load(f)
        outputs.append(np.fromfile(item["output"], "<f4").reshape(shape))
    return outputs


def compare(reference, converted, tolerance=1e-3):
    """Largest probability difference, time steps with any difference above
    `tolerance`, and rows whose greedy decodes differ. The conversion is
    accepted when every decode is identical and no probability moves by more
    than `tolerance`."""
    worst, differing, rows, steps, loose = 0.0, 0, 0, 0, 0
    for a, b in zip(reference, converted):
        if a.shape != b.shape:
            raise RuntimeError("output shapes differ: %s vs %s" % (a.shape, b.shape))
        gap = np.abs(a - b)
        worst = max(worst, float(gap.max()))
        steps += a.shape[0] * a.shape[1]
        loose += int((gap.max(axis=-1) > tolerance).sum())
        for j in range(a.shape[0]):
            rows += 1
            differing += greedy(a[j]) != greedy(b[j])
    return {"max_abs_difference": worst, "steps": steps, "steps_over_1e-3": loose, "rows": rows,
            "differing_decodes": differing, "ok": worst <= tolerance and differing == 0}


def load_rows(folder):
    import cv2
    rows = []
    for path in sorted(glob.glob(os.path.join(folder, "*.jpg")) + glob.glob(os.path.join(folder, "*.png"))):
        image = cv2.imread(path, cv2.IMREAD_COLOR)
        if image is not None:
            rows.append(image)
    return rows


def verify(original, converted, node_modules, rows_folder):
    rows = load_rows(rows_folder)
    if len(rows) < 20:
        raise RuntimeError("need at least 20 text-row crops in %s, found %d" % (rows_folder, len(rows)))
    # Each batch as the recogniser forms it, and every row on its own as well,
    # so widths from 320 up and batch sizes 1 to 6 are all exercised.
    tensors = [row_tensor(b) for b in row_batches(rows)] + [row_tensor([r]) for r in rows]
    with tempfile.TemporaryDirectory() as folder:
        reference = run_reference(node_modules, original, tensors, folder)
    result = compare(reference, run_opencv(converted, tensors))
    result["tensors"] = len(tensors)
    result["widths"] = sorted({int(t.shape[3]) for t in tensors})
    return result


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    c = sub.add_parser("convert")
    c.add_argument("source")
    c.add_argument("target")
    c.add_argument("--keys")
    v = sub.add_parser("verify")
    v.add_argument("original")
    v.add_argument("converted")
    v.add_argument("--node-modules", required=True)
    v.add_argument("--rows", required=True)
    v.add_argument("--report")
    args = parser.parse_args(argv)
    if args.command == "convert":
        characters = None
        if args.keys:
            with open(args.keys, encoding="utf-8") as f:
                characters = f.read()
        model, report = convert(onnx.load(args.source), characters)
        onnx.save(model, args.target)
        print(json.dumps(report))
        return 0
    result = verify(args.original, args.converted, args.node_modules, args.rows)
    text = json.dumps(result)
    if args.report:
        with open(args.report, "w") as f:
            f.write(text + "\n")
    print(text)
    return 0 if result["ok"] else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
