#!/usr/bin/python3
"""Writes the tiny CTC text-row recognisers the tests load.

Usage: make_ctc_models.py <output folder>

bookscan_ctc.onnx really reads rows of one hanzi: a convolution over
48-row windows 4 columns wide (stride 4) measures the ink (pixels darker
than mid grey) in each window; a softmax over {blank, hanzi, space} emits the hanzi where a window
holds ink, so each glyph separated by paper becomes one character. Its
output is [n, T, 3] with T = W / 4 and the metadata "character" = the hanzi.
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 11
HANZI = "国"
WINDOW = 4


def save(model, folder, name, metadata):
    if metadata is not None:
        helper.set_model_props(model, metadata)
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name))


def reader(classes):
    # Ink of a window: mean of max(-v, 0) over its 3 * 48 * WINDOW values, so
    # paper (v > 0) and the zero padding weigh nothing.
    count = 3 * 48 * WINDOW
    w = np.zeros((classes, 3, 48, WINDOW), dtype=np.float32)
    b = np.zeros((classes,), dtype=np.float32)
    gain = 200.0
    threshold = 0.03
    w[1, :, :, :] = gain / count
    b[1] = -gain * threshold
    b[2:] = -10.0
    nodes = [
        helper.make_node("Mul", ["x", "minus"], ["m"]),
        helper.make_node("Relu", ["m"], ["dark"]),
        helper.make_node("Conv", ["dark", "w", "b"], ["c"], kernel_shape=[48, WINDOW], strides=[48, WINDOW]),
        helper.make_node("Squeeze", ["c"], ["s"], axes=[2]),
        helper.make_node("Transpose", ["s"], ["t"], perm=[0, 2, 1]),
        helper.make_node("Softmax", ["t"], ["y"], axis=2),
    ]
    graph = helper.make_graph(
        nodes, "ctc_reader",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, ["N", 3, 48, "W"])],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, ["N", "T", classes])],
        [numpy_helper.from_array(w, "w"), numpy_helper.from_array(b, "b"),
         numpy_helper.from_array(np.array(-1.0, dtype=np.float32), "minus")])
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)])


def fixed(sequence, classes):
    # Ignores its input: every row gets the same [T, classes] table, one step
    # per entry of `sequence` (value 0.9 for that class, the rest share 0.1).
    steps = len(sequence)
    table = np.full((steps, classes), 0.1 / (classes - 1), dtype=np.float32)
    for t, k in enumerate(sequence):
        table[t, k] = 0.9
    zero = np.zeros((steps * classes, 3, 1, 1), dtype=np.float32)
    nodes = [
        helper.make_node("GlobalAveragePool", ["x"], ["g"]),
        helper.make_node("Conv", ["g", "w", "b"], ["c"], kernel_shape=[1, 1]),
        helper.make_node("Reshape", ["c", "shape"], ["y"]),
    ]
    graph = helper.make_graph(
        nodes, "ctc_fixed",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, ["N", 3, 48, "W"])],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, ["N", steps, classes])],
        [numpy_helper.from_array(zero, "w"), numpy_helper.from_array(table.reshape(-1), "b"),
         numpy_helper.from_array(np.array([-1, steps, classes], dtype=np.int64), "shape")])
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)])


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    save(reader(3), folder, "ctc_no_dictionary.onnx", None)
    save(reader(4), folder, "ctc_extra_class.onnx", {"character": HANZI})
    # Alphabet blank, A, B, " ": blank, A, A, blank, A, B, B.
    save(fixed([0, 1, 1, 0, 1, 2, 2], 4), folder, "ctc_fixed.onnx", {"character": "A\r\nB"})
    save(fixed([0, 0, 0, 0], 3), folder, "ctc_blank.onnx", {"character": HANZI})
    save(reader(3), folder, "bookscan_ctc.onnx", {"character": HANZI})


if __name__ == "__main__":
    main()
