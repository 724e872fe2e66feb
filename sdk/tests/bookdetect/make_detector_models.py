#!/usr/bin/python3
"""Writes tiny page-and-spine detector models for the book detector tests.

Usage: make_detector_models.py <output folder>

The working detector reads colour: 1x1 convolutions give the page logits
(0, 20(R-G), 20(B-G)) and the spine logit 20(G-R-B), so a red left page, a
blue right page and a green gutter are what it "sees". The other models
break one rule of the tensor contract each.
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13


def convs(input_name, page_out, spine_out):
    page_w = np.array([[0, 0, 0], [20, -20, 0], [0, -20, 20]], dtype=np.float32).reshape(3, 3, 1, 1)
    spine_w = np.array([[-20, 20, -20]], dtype=np.float32).reshape(1, 3, 1, 1)
    nodes = [helper.make_node("Conv", [input_name, "page_w"], [page_out], kernel_shape=[1, 1]),
             helper.make_node("Conv", [input_name, "spine_w"], [spine_out], kernel_shape=[1, 1])]
    inits = [numpy_helper.from_array(page_w, "page_w"), numpy_helper.from_array(spine_w, "spine_w")]
    return nodes, inits


def save(folder, name, nodes, inits, inputs, outputs):
    graph = helper.make_graph(nodes, name, inputs, outputs, inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    fixed = [1, 3, 384, 384]

    # Outputs under unusual names, spine first: they are found by shape.
    nodes, inits = convs("pixels", "classes", "gutter")
    save(folder, "detector.onnx", nodes, inits,
         [helper.make_tensor_value_info("pixels", TensorProto.FLOAT, fixed)],
         [helper.make_tensor_value_info("gutter", TensorProto.FLOAT, [1, 1, 384, 384]),
          helper.make_tensor_value_info("classes", TensorProto.FLOAT, [1, 3, 384, 384])])

    nodes, inits = convs("image", "page_logits", "spine_logits")
    save(folder, "symbolic.onnx", nodes, inits,
         [helper.make_tensor_value_info("image", TensorProto.FLOAT, ["N", 3, "H", "W"])],
         [helper.make_tensor_value_info("page_logits", TensorProto.FLOAT, ["N", 3, "H", "W"]),
          helper.make_tensor_value_info("spine_logits", TensorProto.FLOAT, ["N", 1, "H", "W"])])

    nodes, inits = convs("image", "page_logits", "spine_logits")
    nodes.append(helper.make_node("Identity", ["second"], ["echo"]))
    save(folder, "two_inputs.onnx", nodes, inits,
         [helper.make_tensor_value_info("image", TensorProto.FLOAT, fixed),
          helper.make_tensor_value_info("second", TensorProto.FLOAT, [1])],
         [helper.make_tensor_value_info("page_logits", TensorProto.FLOAT, [1, 3, 384, 384]),
          helper.make_tensor_value_info("spine_logits", TensorProto.FLOAT, [1, 1, 384, 384]),
          helper.make_tensor_value_info("echo", TensorProto.FLOAT, [1])])

    nodes, inits = convs("image", "page_logits", "spine_logits")
    save(folder, "wrong_size.onnx", nodes, inits,
         [helper.make_tensor_value_info("image", TensorProto.FLOAT, [1, 3, 512, 512])],
         [helper.make_tensor_value_info("page_logits", TensorProto.FLOAT, [1, 3, 512, 512]),
          helper.make_tensor_value_info("spine_logits", TensorProto.FLOAT, [1, 1, 512, 512])])

    nodes, inits = convs("image", "page_logits", "spine_logits")
    save(folder, "no_spine.onnx", nodes[:1], inits[:1],
         [helper.make_tensor_value_info("image", TensorProto.FLOAT, fixed)],
         [helper.make_tensor_value_info("page_logits", TensorProto.FLOAT, [1, 3, 384, 384])])

    with open(os.path.join(folder, "detector.onnx"), "rb") as f:
        data = f.read()
    with open(os.path.join(folder, "truncated.onnx"), "wb") as f:
        f.write(data[: len(data) // 2])


if __name__ == "__main__":
    main()
