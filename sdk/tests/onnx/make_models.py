#!/usr/bin/python3
"""Writes the tiny ONNX models the tests load.

Usage: make_models.py <output folder>

The heatmap models ignore their input's pixel values: a zero-weight strided
convolution turns the image into zeros of the heatmap's shape and a constant
holding the chosen blobs is added. Their corners therefore sit at fixed
fractions of whatever image or region they are run on.
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13
HM = 128


def save(model, folder, name):
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name))


def session_models(folder):
    # Two outputs from one convolution, a symbolic batch and metadata.
    w = np.array([[[[0.5]], [[-1.0]], [[2.0]]],
                  [[[1.0]], [[1.0]], [[1.0]]]], dtype=np.float32)
    b = np.array([0.25, -1.0], dtype=np.float32)
    nodes = [
        helper.make_node("Conv", ["x", "w", "b"], ["c"], kernel_shape=[1, 1]),
        helper.make_node("Sigmoid", ["c"], ["y"]),
        helper.make_node("Identity", ["c"], ["z"]),
    ]
    graph = helper.make_graph(
        nodes, "basic",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, ["N", 3, 4, 4])],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, ["N", 2, 4, 4]),
         helper.make_tensor_value_info("z", TensorProto.FLOAT, [None, 2, 4, 4])],
        [numpy_helper.from_array(w, "w"), numpy_helper.from_array(b, "b")])
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)])
    helper.set_model_props(model, {"author": "leafwright-tests", "classes": "page,stamp"})
    save(model, folder, "session_basic.onnx")

    # Two named inputs added together.
    graph = helper.make_graph(
        [helper.make_node("Add", ["a", "b"], ["s"])], "two_inputs",
        [helper.make_tensor_value_info("a", TensorProto.FLOAT, [1, 2, 2, 2]),
         helper.make_tensor_value_info("b", TensorProto.FLOAT, [1, 2, 2, 2])],
        [helper.make_tensor_value_info("s", TensorProto.FLOAT, [1, 2, 2, 2])])
    save(helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)]),
         folder, "session_two_inputs.onnx")


def gaussian(cx, cy, sigma, peak):
    ys, xs = np.mgrid[0:HM, 0:HM].astype(np.float64)
    return peak * np.exp(-((xs - cx) ** 2 + (ys - cy) ** 2) / (2.0 * sigma * sigma))


def to_cell(fraction):
    # Heatmap cell coordinate whose bilinear upscale lands at `fraction` of the
    # image (the half-pixel shift is negligible at the sizes tested).
    return fraction * HM - 0.5


def corner_blobs(left=0.1, top=0.1, right=0.9, bottom=0.9, sigma=3.0, peak=0.95):
    pts = [(left, top), (right, top), (right, bottom), (left, bottom)]
    return [[(to_cell(x), to_cell(y), sigma, peak)] for x, y in pts]


def heatmap_model(folder, name, channels, input_size=256, out_dims=None,
                  extra_output=False, override=None):
    maps = np.zeros((1, 4, HM, HM), dtype=np.float64)
    for c, blobs in enumerate(channels):
        for cx, cy, sigma, peak in blobs:
            maps[0, c] = np.maximum(maps[0, c], gaussian(cx, cy, sigma, peak))
    maps = maps.astype(np.float32)
    if override is not None:
        c, y, x, value = override
        maps[0, c, y, x] = np.float32(value)
    k = input_size // HM
    zero = np.zeros((4, 3, k, k), dtype=np.float32)
    nodes = [
        helper.make_node("Conv", ["img", "zero"], ["base"], kernel_shape=[k, k], strides=[k, k]),
        helper.make_node("Add", ["base", "maps"], ["heatmap"]),
    ]
    outputs = [helper.make_tensor_value_info("heatmap", TensorProto.FLOAT,
                                             out_dims or [1, 4, HM, HM])]
    if extra_output:
        nodes.append(helper.make_node("Sigmoid", ["base"], ["extra"]))
        outputs.append(helper.make_tensor_value_info("extra", TensorProto.FLOAT, [1, 4, HM, HM]))
    graph = helper.make_graph(
        nodes, name,
        [helper.make_tensor_value_info("img", TensorProto.FLOAT, [1, 3, input_size, input_size])],
        outputs,
        [numpy_helper.from_array(zero, "zero"), numpy_helper.from_array(maps, "maps")])
    save(helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)]),
         folder, name)


def heatmap_models(folder):
    heatmap_model(folder, "heatmap_corners.onnx", corner_blobs())
    heatmap_model(folder, "heatmap_input512.onnx", corner_blobs(), input_size=512)
    heatmap_model(folder, "heatmap_dynamic_hw.onnx", corner_blobs(), out_dims=["N", 4, "h", "w"])
    heatmap_model(folder, "heatmap_two_outputs.onnx", corner_blobs(), extra_output=True)
    # Probability slightly above 1 at cell (0, 0) of channel 2.
    heatmap_model(folder, "heatmap_over_one.onnx", corner_blobs(), override=(2, 0, 0, 1.00001))
    heatmap_model(folder, "heatmap_near_one.onnx", corner_blobs(), override=(2, 0, 0, 1.0000005))
    # Channel 1 holds two identical blobs: a tie.
    tie = corner_blobs()
    tie[1] = [(90.0, 20.0, 3.0, 0.95), (110.0, 20.0, 3.0, 0.95)]
    heatmap_model(folder, "heatmap_tie.onnx", tie)
    # Channel 3 empty: one corner missing.
    one_missing = corner_blobs()
    one_missing[3] = []
    heatmap_model(folder, "heatmap_missing_one.onnx", one_missing)
    # Only channel 0 present: three corners missing.
    three_missing = corner_blobs()
    three_missing[1] = three_missing[2] = three_missing[3] = []
    heatmap_model(folder, "heatmap_missing_three.onnx", three_missing)
    # A small square in the middle of whatever it is run on.
    heatmap_model(folder, "heatmap_small.onnx", corner_blobs(0.4, 0.4, 0.6, 0.6, sigma=2.0))
    # Channels in crossing order (top-left, bottom-right, top-right, bottom-left).
    c = corner_blobs()
    heatmap_model(folder, "heatmap_crossed.onnx", [c[0], c[2], c[1], c[3]])
    # Counter-clockwise perimeter starting at the bottom-left corner.
    heatmap_model(folder, "heatmap_ccw.onnx", [c[3], c[2], c[1], c[0]])


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    session_models(folder)
    heatmap_models(folder)
    # Not a model at all, and a model cut short.
    with open(os.path.join(folder, "not_a_model.onnx"), "wb") as f:
        f.write(b"this is not a protobuf model\xff\xfe\x00")
    with open(os.path.join(folder, "session_basic.onnx"), "rb") as f:
        data = f.read()
    with open(os.path.join(folder, "truncated.onnx"), "wb") as f:
        f.write(data[: len(data) // 2])


if __name__ == "__main__":
    main()
