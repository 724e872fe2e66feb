#!/usr/bin/python3
"""Writes a tiny page-and-spine detector for photographed spreads whose
spread is centred in the photograph.

Usage: make_page_detector.py <output folder>

Paper is what is bright: both page logits rise with the luma of a pixel
(0.55 and above counts as paper), the left page's falls to the right of
the letterboxed plane's centre column and the right page's to its left, so
a light spread on a dark desk splits into its two pages at the centre. The
spine logit is positive in a narrow band around that centre column on
paper. The background logit is 0.
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13
SIZE = 384


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    luma_w = np.array([[0.299, 0.587, 0.114]], dtype=np.float32).reshape(1, 3, 1, 1)
    x = (np.arange(SIZE, dtype=np.float32) / (SIZE - 1) - 0.5).reshape(1, 1, 1, SIZE)
    column = np.broadcast_to(x, (1, 1, SIZE, SIZE)).copy()
    # Everything that depends on the column alone is computed here, so the
    # graph only combines constant planes with the image's luma.
    left_penalty = (60.0 * np.maximum(column, 0)).astype(np.float32)
    right_penalty = (60.0 * np.maximum(-column, 0)).astype(np.float32)
    near_centre = (600.0 * (0.015 - np.abs(column))).astype(np.float32)
    nodes = [
        helper.make_node("Conv", ["image", "luma_w", "luma_b"], ["paper"], kernel_shape=[1, 1]),
        helper.make_node("Sub", ["paper", "left_penalty"], ["left"]),
        helper.make_node("Sub", ["paper", "right_penalty"], ["right"]),
        helper.make_node("Conv", ["image", "zero_w"], ["background"], kernel_shape=[1, 1]),
        helper.make_node("Concat", ["background", "left", "right"], ["page_logits"], axis=1),
        helper.make_node("Add", ["paper", "near_centre"], ["spine_logits"]),
    ]
    inits = [
        numpy_helper.from_array(luma_w * 30.0, "luma_w"),
        numpy_helper.from_array(np.array([-0.55 * 30.0], dtype=np.float32), "luma_b"),
        numpy_helper.from_array(np.zeros((1, 3, 1, 1), dtype=np.float32), "zero_w"),
        numpy_helper.from_array(left_penalty, "left_penalty"),
        numpy_helper.from_array(right_penalty, "right_penalty"),
        numpy_helper.from_array(near_centre, "near_centre"),
    ]
    graph = helper.make_graph(
        nodes, "page_detector",
        [helper.make_tensor_value_info("image", TensorProto.FLOAT, [1, 3, SIZE, SIZE])],
        [helper.make_tensor_value_info("page_logits", TensorProto.FLOAT, [1, 3, SIZE, SIZE]),
         helper.make_tensor_value_info("spine_logits", TensorProto.FLOAT, [1, 1, SIZE, SIZE])],
        inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)])
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, "detector.onnx"))


if __name__ == "__main__":
    main()
