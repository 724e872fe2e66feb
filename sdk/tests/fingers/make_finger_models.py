#!/usr/bin/python3
"""Writes the tiny finger-removal models the tests load.

Usage: make_finger_models.py <output folder>

The detector is a 1x1 convolution whose finger logit grows with red minus
blue of the normalised input, so a skin-coloured blob reads as a finger and
white paper, a dark desk and the grey canvas fill do not. The encoder and the
decoder only have the interfaces of the MobileSAM export.
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13


def save(model, folder, name):
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name))


def detector(folder, channels=2):
    # Channel 0 (background) stays 0; channel 1 = 8 R - 8 B - 1.
    w = np.zeros((channels, 3, 1, 1), dtype=np.float32)
    b = np.zeros((channels,), dtype=np.float32)
    if channels == 2:
        w[1, 0, 0, 0], w[1, 2, 0, 0], b[1] = 8.0, -8.0, -1.0
    graph = helper.make_graph(
        [helper.make_node("Conv", ["image", "w", "b"], ["logits"], kernel_shape=[1, 1])], "finger_detector",
        [helper.make_tensor_value_info("image", TensorProto.FLOAT, [1, 3, 384, 384])],
        [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, channels, 384, 384])],
        [numpy_helper.from_array(w, "w"), numpy_helper.from_array(b, "b")])
    save(helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)]), folder, "finger-research.onnx")


def encoder(folder):
    one = np.ones((1,), dtype=np.float32)
    graph = helper.make_graph(
        [helper.make_node("Mul", ["input_image", "one"], ["image_embeddings"])], "mobile_sam_encoder",
        [helper.make_tensor_value_info("input_image", TensorProto.FLOAT, [1024, 1024, 3])],
        [helper.make_tensor_value_info("image_embeddings", TensorProto.FLOAT, [1024, 1024, 3])],
        [numpy_helper.from_array(one, "one")])
    save(helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)]), folder, "mobile_sam.encoder.onnx")


def decoder(folder):
    # The MobileSAM decoder's inputs; the mask logits are always zero, so the
    # segment is empty and every candidate keeps its own shape. Every input
    # feeds an output of its own, as the inference backend drops no input.
    zero = np.zeros((1,), dtype=np.float32)
    shapes = [("image_embeddings", [1024, 1024, 3]), ("point_coords", [1, 4, 2]), ("point_labels", [1, 4]),
              ("mask_input", [1, 1, 256, 256]), ("has_mask_input", [1]), ("orig_im_size", [2])]
    nodes, outputs = [], []
    for name, shape in shapes:
        out = "low_res_masks" if name == "mask_input" else name + "_seen"
        nodes.append(helper.make_node("Mul", [name, "zero"], [out]))
        outputs.append(helper.make_tensor_value_info(out, TensorProto.FLOAT, shape))
    graph = helper.make_graph(
        nodes, "mobile_sam_decoder",
        [helper.make_tensor_value_info(name, TensorProto.FLOAT, shape) for name, shape in shapes],
        outputs, [numpy_helper.from_array(zero, "zero")])
    save(helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)]), folder, "mobile_sam.decoder.onnx")


def main():
    root = sys.argv[1]
    for name in ("full", "other", "no_decoder", "bad_detector"):
        folder = os.path.join(root, name)
        os.makedirs(folder, exist_ok=True)
        detector(folder, channels=1 if name == "bad_detector" else 2)
        encoder(folder)
        if name != "no_decoder":
            decoder(folder)
    open(os.path.join(root, "stamp"), "w").close()


if __name__ == "__main__":
    main()
