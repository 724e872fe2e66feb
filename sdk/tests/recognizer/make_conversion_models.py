#!/usr/bin/python3
"""Writes a tiny recogniser-shaped model in the exported form OpenCV 4.6
refuses, its conversion by scripts/recognizer/convert_recognizer.py, and
numpy reference outputs for inputs of three widths.

Usage: make_conversion_models.py <output folder>

The model has the published recogniser's troublesome patterns: Reshape
targets built from Shape/Slice/Concat chains (batch and width free), a
layer norm spelled out over the last axis followed by a scale and shift of
1-D constants, a MatMul bias of a 1-D constant, and a Reshape to five
dimensions and back whose target reads the time axis at run time.
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "recognizer"))
import convert_recognizer  # noqa: E402

HEIGHT, WINDOW, CHANNELS, CLASSES = 8, 4, 6, 6
EPS = 1e-5
WIDTHS = (40, 56, 124)


def weights():
    rng = np.random.default_rng(7)
    return {
        "conv_w": rng.normal(0, 0.2, (CHANNELS, 3, HEIGHT, WINDOW)).astype(np.float32),
        "conv_b": rng.normal(0, 0.1, (CHANNELS,)).astype(np.float32),
        "gamma": rng.uniform(0.5, 1.5, (CHANNELS,)).astype(np.float32),
        "beta": rng.normal(0, 0.2, (CHANNELS,)).astype(np.float32),
        "fc_w": rng.normal(0, 0.8, (CHANNELS, CLASSES)).astype(np.float32),
        "fc_b": rng.normal(0, 0.2, (CLASSES,)).astype(np.float32),
    }


def const(name, value, dtype=np.int64):
    return helper.make_node("Constant", [], [name], value=numpy_helper.from_array(np.array(value, dtype=dtype), name))


def model():
    w = weights()
    n = helper.make_node
    nodes = [
        n("Conv", ["x", "conv_w", "conv_b"], ["feat"], kernel_shape=[HEIGHT, WINDOW], strides=[HEIGHT, WINDOW]),
        # [N, C, 1, T] -> [N, C, T]: first two dims read at run time, then -1.
        n("Shape", ["feat"], ["feat_shape"]),
        n("Slice", ["feat_shape"], ["lead"], axes=[0], starts=[0], ends=[2]),
        const("minus_one", [-1]),
        n("Concat", ["lead", "minus_one"], ["flat_shape"], axis=0),
        n("Reshape", ["feat", "flat_shape"], ["flat"]),
        n("Transpose", ["flat"], ["seq"], perm=[0, 2, 1]),
        # Layer norm over the last axis, as exporters write it.
        n("ReduceMean", ["seq"], ["mean"], axes=[-1]),
        n("Sub", ["seq", "mean"], ["centred"]),
        const("two", 2.0, np.float32),
        n("Pow", ["centred", "two"], ["square"]),
        n("ReduceMean", ["square"], ["var"], axes=[-1]),
        const("eps", EPS, np.float32),
        n("Add", ["var", "eps"], ["var_eps"]),
        n("Sqrt", ["var_eps"], ["std"]),
        n("Div", ["centred", "std"], ["normed"]),
        n("Mul", ["normed", "gamma"], ["scaled"]),
        n("Add", ["scaled", "beta"], ["shifted"]),
        # [N, T, C] -> [N, T, 2, 3] -> [N, T, C] with T read at run time.
        n("Shape", ["shifted"], ["seq_shape"]),
        n("Cast", ["seq_shape"], ["seq_shape32"], to=TensorProto.INT32),
        n("Slice", ["seq_shape32"], ["steps"], axes=[0], starts=[1], ends=[2]),
        n("Cast", ["steps"], ["steps64"], to=TensorProto.INT64),
        const("zero", [0]),
        const("split", [2, 3]),
        const("whole", [CHANNELS]),
        n("Concat", ["zero", "steps64", "split"], ["split_shape"], axis=0),
        n("Reshape", ["shifted", "split_shape"], ["parts"]),
        n("Concat", ["zero", "steps64", "whole"], ["join_shape"], axis=0),
        n("Reshape", ["parts", "join_shape"], ["joined"]),
        n("MatMul", ["joined", "fc_w"], ["logits0"]),
        n("Add", ["logits0", "fc_b"], ["logits"]),
        n("Softmax", ["logits"], ["y"], axis=2),
    ]
    graph = helper.make_graph(
        nodes, "conversion_fixture",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, ["n", 3, HEIGHT, "w"])],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, ["n", "t", CLASSES])],
        [numpy_helper.from_array(v, k) for k, v in w.items()])
    m = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 9)])
    m.ir_version = 6
    onnx.checker.check_model(m)
    return m


def reference(x):
    w = weights()
    n, _, _, width = x.shape
    t = width // WINDOW
    patches = x.reshape(n, 3, HEIGHT, t, WINDOW).transpose(0, 3, 1, 2, 4).reshape(n, t, -1)
    seq = patches.astype(np.float64) @ w["conv_w"].reshape(CHANNELS, -1).T.astype(np.float64) + w["conv_b"]
    mean = seq.mean(-1, keepdims=True)
    var = ((seq - mean) ** 2).mean(-1, keepdims=True)
    normed = (seq - mean) / np.sqrt(var + EPS) * w["gamma"] + w["beta"]
    logits = normed @ w["fc_w"] + w["fc_b"]
    e = np.exp(logits - logits.max(-1, keepdims=True))
    return (e / e.sum(-1, keepdims=True)).astype(np.float32)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    original = model()
    onnx.save(original, os.path.join(folder, "exported.onnx"))
    converted, _ = convert_recognizer.convert(original, "a\nb\nc\nd", example_shape=(1, 3, HEIGHT, WIDTHS[0]))
    rng = np.random.default_rng(3)
    for width in WIDTHS:
        x = rng.uniform(-1, 1, (1, 3, HEIGHT, width)).astype(np.float32)
        x.tofile(os.path.join(folder, "input-%d.f32" % width))
        reference(x).tofile(os.path.join(folder, "expected-%d.f32" % width))
    onnx.save(converted, os.path.join(folder, "converted.onnx"))


if __name__ == "__main__":
    main(sys.argv[1])
