#!/usr/bin/python3
"""Writes tiny layout-detector models for the stamp and picture tests.

Usage: make_stamp_models.py <output folder>

Every model ignores its pixels: a zero-weight 1x1 convolution striding the
whole image reduces it to one zero, a zero-weight 1x1 convolution whose bias holds the chosen rows
turns that into the box table, and a reshape gives it the [M, 6] shape
(class, score, x1, y1, x2, y2). The boxes are therefore fixed in the pixel
coordinates of whatever image is run; rows reaching far beyond it are
clamped to the whole image by the reader.
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13
BIG = 100000.0


def save(model, folder, name):
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name))


def detector(folder, name, rows, image_name="image", scale_name="scale_factor",
             image_dims=("N", 3, 480, 480), scale_dims=("N", 2), scale_type=TensorProto.FLOAT,
             columns=6, outputs=2):
    rows = np.array(rows, dtype=np.float32).reshape(-1, columns)
    m = rows.shape[0]
    side = image_dims[2]
    reduce_w = np.zeros((1, 3, 1, 1), dtype=np.float32)
    table_w = np.zeros((m * columns, 1, 1, 1), dtype=np.float32)
    nodes = [
        helper.make_node("Conv", [image_name, "reduce_w"], ["one"],
                         kernel_shape=[1, 1], strides=[side, image_dims[3]]),
        helper.make_node("Conv", ["one", "table_w", "table_b"], ["table"], kernel_shape=[1, 1]),
        helper.make_node("Reshape", ["table", "shape"], ["boxes"]),
    ]
    inits = [numpy_helper.from_array(reduce_w, "reduce_w"),
             numpy_helper.from_array(table_w, "table_w"),
             numpy_helper.from_array(rows.reshape(-1), "table_b"),
             numpy_helper.from_array(np.array([m, columns], dtype=np.int64), "shape")]
    outs = [helper.make_tensor_value_info("boxes", TensorProto.FLOAT, ["M", columns])]
    scale_src = scale_name
    if scale_type != TensorProto.FLOAT:
        nodes.append(helper.make_node("Cast", [scale_name], ["scale_f"], to=TensorProto.FLOAT))
        scale_src = "scale_f"
    nodes.append(helper.make_node("Sigmoid", [scale_src], ["aux"]))
    if outputs >= 2:
        outs.append(helper.make_tensor_value_info("aux", TensorProto.FLOAT, ["N", 2]))
    graph = helper.make_graph(
        nodes, name,
        [helper.make_tensor_value_info(image_name, TensorProto.FLOAT, list(image_dims)),
         helper.make_tensor_value_info(scale_name, scale_type, list(scale_dims))],
        outs, inits)
    save(helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)]), folder, name)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    # Whole-image rows: a stamp seen everywhere with a high score, and with a
    # middling one; a picture seen everywhere.
    detector(folder, "stamp_whole_high.onnx", [[16, 0.9, 0, 0, BIG, BIG]])
    detector(folder, "stamp_whole_low.onnx", [[16, 0.6, 0, 0, BIG, BIG]])
    detector(folder, "picture_whole.onnx", [[18, 0.7, 0, 0, BIG, BIG]])
    detector(folder, "nothing.onnx", [[3, 0.99, 0, 0, BIG, BIG]])
    # Row filtering of the box decoder.
    detector(folder, "stamp_rows.onnx", [
        [16, 0.25, 10, 10, 50, 50],        # kept: lowest stamp score
        [16, 0.2499, 10, 10, 50, 50],      # dropped: below the stamp bar
        [16, 1.0001, 10, 10, 50, 50],      # dropped: above 1
        [16, float("nan"), 10, 10, 50, 50],  # dropped: not finite
        [16, 0.9, -20, 5, 30, 40],         # clamped to x 0..30
        [16, 0.9, 0, 0, 7.9, 40],          # dropped: 7.9 wide
        [18, 0.39, 0, 0, 100, 100],        # picture below its bar
        [21, 0.4, 20, 20, BIG, 90],        # picture kept, clamped right
    ])
    detector(folder, "too_many_rows.onnx", [[16, 0.9, 0, 0, 40, 40]] * 4097)
    # Schema faults.
    detector(folder, "bad_image_name.onnx", [[16, 0.9, 0, 0, 40, 40]], image_name="images")
    detector(folder, "bad_scale_name.onnx", [[16, 0.9, 0, 0, 40, 40]], scale_name="scale")
    detector(folder, "bad_image_size.onnx", [[16, 0.9, 0, 0, 40, 40]],
             image_dims=("N", 3, 240, 240))
    detector(folder, "bad_scale_type.onnx", [[16, 0.9, 0, 0, 40, 40]],
             scale_type=TensorProto.INT64)
    detector(folder, "one_output.onnx", [[16, 0.9, 0, 0, 40, 40]], outputs=1)
    detector(folder, "five_columns.onnx", [[16, 0.9, 0, 0, 40]], columns=5)


if __name__ == "__main__":
    main()
