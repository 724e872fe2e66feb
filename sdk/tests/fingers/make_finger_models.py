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
CUSTOM_DOMAIN = "leafwright.test"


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


def decoder(folder, kind="zero"):
    # The MobileSAM decoder's inputs. Every input feeds an output of its own,
    # as the inference backend drops no input. Kinds:
    #   zero      mask logits always zero: the segment is empty and every
    #             candidate keeps its own shape;
    #   skin      logits R - B - 15 of the embedding (the encoder passes the
    #             square SAM input through), pooled to 256x256: the segment
    #             follows reddish pixels, also those the detector misses;
    #   stopping  zero logits passed through the custom operator
    #             leafwright.test.StopHere, which the test program registers
    #             with the inference backend: it runs inside the decoder's
    #             forward pass and can set the caller's stop there;
    #   unnamed   the masks come out under another name;
    #   half      the masks are 128x128.
    zero = np.zeros((1,), dtype=np.float32)
    shapes = [("image_embeddings", [1024, 1024, 3]), ("point_coords", [1, 4, 2]), ("point_labels", [1, 4]),
              ("mask_input", [1, 1, 256, 256]), ("has_mask_input", [1]), ("orig_im_size", [2])]
    masks = "masks" if kind == "unnamed" else "low_res_masks"
    nodes, outputs, weights = [], [], [numpy_helper.from_array(zero, "zero")]
    for name, shape in shapes:
        out = name + "_seen"
        if name == "mask_input" and kind in ("zero", "unnamed"):
            out = masks
        elif name == "mask_input" and kind == "stopping":
            nodes.append(helper.make_node("Mul", [name, "zero"], ["mask_zero"]))
            nodes.append(helper.make_node("StopHere", ["mask_zero"], [masks], domain=CUSTOM_DOMAIN))
            outputs.append(helper.make_tensor_value_info(masks, TensorProto.FLOAT, [1, 1, 256, 256]))
            continue
        elif name == "mask_input" and kind == "half":
            nodes.append(helper.make_node("Mul", [name, "zero"], ["mask_zero"]))
            nodes.append(helper.make_node("AveragePool", ["mask_zero"], [masks], kernel_shape=[2, 2], strides=[2, 2]))
            outputs.append(helper.make_tensor_value_info(masks, TensorProto.FLOAT, [1, 1, 128, 128]))
            continue
        nodes.append(helper.make_node("Mul", [name, "zero"], [out]))
        outputs.append(helper.make_tensor_value_info(out, TensorProto.FLOAT, shape))
    if kind == "skin":
        weights.append(numpy_helper.from_array(np.array([1, 1024, 1024, 3], dtype=np.int64), "nhwc"))
        nodes.append(helper.make_node("Reshape", ["image_embeddings", "nhwc"], ["embedding_nhwc"]))
        nodes.append(helper.make_node("Transpose", ["embedding_nhwc"], ["embedding_nchw"], perm=[0, 3, 1, 2]))
    if kind == "skin":
        w = np.array([1.0, 0.0, -1.0], dtype=np.float32).reshape(1, 3, 1, 1)
        weights += [numpy_helper.from_array(w, "skin_w"),
                    numpy_helper.from_array(np.array([-15.0], dtype=np.float32), "skin_b")]
        nodes.append(helper.make_node("Conv", ["embedding_nchw", "skin_w", "skin_b"], ["skin"], kernel_shape=[1, 1]))
        nodes.append(helper.make_node("AveragePool", ["skin"], [masks], kernel_shape=[4, 4], strides=[4, 4]))
        outputs.append(helper.make_tensor_value_info(masks, TensorProto.FLOAT, [1, 1, 256, 256]))
    graph = helper.make_graph(
        nodes, "mobile_sam_decoder",
        [helper.make_tensor_value_info(name, TensorProto.FLOAT, shape) for name, shape in shapes],
        outputs, weights)
    opsets = [helper.make_opsetid("", OPSET)]
    if kind == "stopping":
        opsets.append(helper.make_opsetid(CUSTOM_DOMAIN, 1))
    save(helper.make_model(graph, opset_imports=opsets), folder, "mobile_sam.decoder.onnx")


def main():
    root = sys.argv[1]
    decoders = {"full": "zero", "other": "zero", "bad_detector": "zero", "skin_decoder": "skin",
                "stopping_decoder": "stopping", "unnamed_masks": "unnamed", "half_masks": "half"}
    for name in ("full", "other", "no_decoder", "bad_detector", "skin_decoder", "stopping_decoder", "unnamed_masks",
                 "half_masks"):
        folder = os.path.join(root, name)
        os.makedirs(folder, exist_ok=True)
        detector(folder, channels=1 if name == "bad_detector" else 2)
        encoder(folder)
        if name in decoders:
            decoder(folder, decoders[name])
    open(os.path.join(root, "stamp"), "w").close()


if __name__ == "__main__":
    main()
