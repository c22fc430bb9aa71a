"""The face detector and the face identity network of face-api.

Both are tfjs weight manifests whose architecture is written in the
package's JavaScript; the graphs below rebuild those architectures layer by
layer, with the adapters that make their inputs and outputs what the face
plug-ins read.
"""

import math

import numpy as np

from onnx_builder import Graph, bgr_to_rgb_scaled, depthwise_to_oihw, fold_scale, hwio_to_oihw
from tfjs_io import read_manifest_weights

# The face region segmenter's anchors: (width, height, step) per output pair,
# in pixels of the detector's input; pair n is outputs "2n" (confidences
# [1, 2, h, w], the face score in channel 1) and "2n+1" (offsets [1, 4, h, w]:
# dx, dy in anchor widths and heights from step * (cell + 0.5), then the
# logarithms of the width and height ratios).
SEGMENTER_ANCHORS = [
    (18.133333, 23.04, 8), (21.76, 28.16, 8), (26.88, 32.0, 8),
    (23.04, 38.4, 16), (32.0, 40.96, 16), (40.0, 53.76, 16),
    (52.48, 69.12, 32), (72.96, 96.0, 32),
    (112.34568, 147.56224, 64), (173.0, 223.50333, 64),
    (274.83102, 346.22952, 128), (416.57065, 515.8209, 128),
]

# The SSD was trained on 512 x 512 pictures; its anchors (Output/extra_dim)
# are fractions of that side.
SSD_SIDE = 512.0
# The SSD's box encoding: (ty, tx, th, tw) divided by these scale factors.
SSD_BOX_SCALES = (10.0, 10.0, 5.0, 5.0)
# Merged anchors weigh their members by softmax(sharpness * logit), so the
# most confident member dominates.
MERGE_SHARPNESS = 8.0
# A score no cell of the never-firing outputs reaches (the segmenter keeps >= 0.75).
SILENT_SCORE = 0.0

_EPSILON = 0.0010000000474974513


def _ssd_levels(weights):
    """The six prediction levels: (stride in the 512 input, anchors as (w, h) pixels) each."""
    anchors = np.asarray(weights["Output/extra_dim"][0], np.float64) * SSD_SIDE
    levels = []
    start = 0
    for grid, count in ((32, 3), (16, 6), (8, 6), (4, 6), (2, 6), (1, 6)):
        first = anchors[start:start + count]
        sizes = [(float(a[3] - a[1]), float(a[2] - a[0])) for a in first]
        stride = SSD_SIDE / grid
        for index, a in enumerate(first):
            centre = ((a[1] + a[3]) / 2, (a[0] + a[2]) / 2)
            if abs(centre[0] - stride / 2) > 1e-3 or abs(centre[1] - stride / 2) > 1e-3:
                raise ValueError("SSD anchor %d of grid %d is not centred in its cell" % (index, grid))
        levels.append((stride, sizes))
        start += grid * grid * count
    if start != len(anchors):
        raise ValueError("the SSD has %d anchors, not %d" % (len(anchors), start))
    return levels


def _mobilenet(graph, weights, x):
    """MobileNet V1 with ReLU6 and folded batch norms; returns (conv 11 output, last output)."""

    def pointwise(x, prefix, stride):
        filters = hwio_to_oihw(weights[prefix + "/weights"])
        return graph.clip(graph.conv(x, filters, weights[prefix + "/convolution_bn_offset"], stride=stride,
                                     same=True), 0, 6)

    out = pointwise(x, "MobilenetV1/Conv2d_0_pointwise", 2)
    conv11 = None
    for index in range(1, 14):
        prefix = "MobilenetV1/Conv2d_%d_depthwise" % index
        scale = weights[prefix + "/BatchNorm/gamma"] / np.sqrt(weights[prefix + "/BatchNorm/moving_variance"] +
                                                                np.float32(_EPSILON))
        shift = weights[prefix + "/BatchNorm/beta"] - weights[prefix + "/BatchNorm/moving_mean"] * scale
        filters = depthwise_to_oihw(weights[prefix + "/depthwise_weights"])
        channels = filters.shape[0]
        filters, bias = fold_scale(filters, np.zeros(channels, np.float32), scale, shift)
        stride = 2 if index in (2, 4, 6, 12) else 1
        out = graph.clip(graph.conv(out, filters, bias, stride=stride, same=True, group=channels), 0, 6)
        out = pointwise(out, "MobilenetV1/Conv2d_%d_pointwise" % index, 1)
        if index == 11:
            conv11 = out
    return conv11, out, pointwise


def _predictor(weights, level, kind):
    """The 1x1 predictor of one level as (OIHW filter, bias), outputs anchor-major."""
    prefix = "Prediction/BoxPredictor_%d/%s" % (level, kind)
    return hwio_to_oihw(weights[prefix + "/weights"]), np.asarray(weights[prefix + "/biases"], np.float32)


def _reencoded_offsets(box_filter, box_bias, anchor, ssd_size, scale):
    """One SSD anchor's box encoding as the segmenter's offsets for `anchor`.

    For an SSD anchor of size (wa, ha) and a segmenter anchor (aw, ah) centred
    in the same cells: dx = tx * wa / (10 aw), dy = ty * ha / (10 ah),
    log w ratio = tw / 5 + ln(wa / aw), log h ratio = th / 5 + ln(ha / ah).
    """
    wa, ha = ssd_size[0] * scale, ssd_size[1] * scale
    aw, ah = anchor[0], anchor[1]
    ty, tx, th, tw = range(4)
    rows = [(tx, wa / (SSD_BOX_SCALES[1] * aw), 0.0), (ty, ha / (SSD_BOX_SCALES[0] * ah), 0.0),
            (tw, 1.0 / SSD_BOX_SCALES[3], math.log(wa / aw)), (th, 1.0 / SSD_BOX_SCALES[2], math.log(ha / ah))]
    filters = np.stack([box_filter[row] * np.float32(factor) for row, factor, _ in rows])
    bias = np.array([box_bias[row] * factor + shift for row, factor, shift in rows], np.float32)
    return filters, bias


def _confidence_pair(graph, score, name):
    """[1, 2, h, w] from a [1, 1, h, w] face score: (1 - score, score)."""
    return graph.affine_channels(score, [[-1.0], [1.0]], [1.0, 0.0], output=name)


def build_face_detector(package, downscale=1, raw=False):
    """The SSD face detector with the segmenter's 24 outputs.

    Input "image": [1, height, width, 3], BGR, 0-255. The SSD runs fully
    convolutionally on whatever size comes (the segmenter gives 1280 x 1280
    and 320 x 320). With `downscale` 2 it runs on the picture averaged over
    2 x 2 pixels, about four times less work, and its strides and anchors
    double in input pixels. With `raw` the outputs are the SSD's own box
    encodings and class logits per level ("box0", "class0", ...), for
    comparing the network with the original.
    """
    weights = read_manifest_weights(package, "model/ssd_mobilenetv1_model-weights_manifest.json")
    levels = _ssd_levels(weights)
    graph = Graph("face_detector")
    image = graph.input("image", [1, "height", "width", 3])
    x = graph.to_nchw(image)
    if downscale != 1:
        x = graph.average_pool(x, downscale, downscale)
    matrix, offset = bgr_to_rgb_scaled(1 / 127.5, -1.0)
    x = graph.affine_channels(x, matrix, offset)
    conv11, features, pointwise = _mobilenet(graph, weights, x)

    level_inputs = [conv11, features]
    out = features
    for index in range(8):
        out = pointwise(out, "Prediction/Conv2d_%d_pointwise" % index, 2 if index % 2 else 1)
        if index % 2:
            level_inputs.append(out)

    if raw:
        for level, source in enumerate(level_inputs):
            for kind, name in (("BoxEncodingPredictor", "box"), ("ClassPredictor", "class")):
                filters, bias = _predictor(weights, level, kind)
                graph.conv(source, filters, bias, output="%s%d" % (name, level))
                graph.output("%s%d" % (name, level), [1, filters.shape[0], "h", "w"])
        return graph.model(opset=10)

    # Which SSD level feeds which segmenter step; levels whose step has no
    # segmenter anchor are left out (the 320 x 320 pass sees the large faces).
    by_step = {}
    for level, (stride, sizes) in enumerate(levels):
        by_step.setdefault(stride * downscale, (level, sizes))

    outputs = {}
    for pair, anchor in enumerate(SEGMENTER_ANCHORS):
        step = anchor[2]
        siblings = [n for n, a in enumerate(SEGMENTER_ANCHORS) if a[2] == step]
        if step not in by_step:
            outputs[pair] = None
            continue
        level, sizes = by_step[step]
        # The level's anchors, smallest first, split into as many groups as
        # the segmenter has anchors of that step.
        members = sorted(range(len(sizes)), key=lambda i: sizes[i][0] * sizes[i][1])
        share = len(members) / len(siblings)
        position = siblings.index(pair)
        group = members[int(round(position * share)):int(round((position + 1) * share))]
        outputs[pair] = (level, sizes, group)

    silent_source = conv11
    silent_channels = weights["MobilenetV1/Conv2d_11_pointwise/weights"].shape[3]
    for pair, anchor in enumerate(SEGMENTER_ANCHORS):
        confidence_name, offsets_name = str(2 * pair), str(2 * pair + 1)
        entry = outputs[pair]
        if entry is None:
            graph.conv(silent_source, np.zeros((2, silent_channels, 1, 1), np.float32),
                       [1.0 - SILENT_SCORE, SILENT_SCORE], output=confidence_name)
            graph.conv(silent_source, np.zeros((4, silent_channels, 1, 1), np.float32), np.zeros(4, np.float32),
                       output=offsets_name)
            continue
        level, sizes, group = entry
        source = level_inputs[level]
        class_filter, class_bias = _predictor(weights, level, "ClassPredictor")
        box_filter, box_bias = _predictor(weights, level, "BoxEncodingPredictor")
        classes = class_filter.shape[0] // len(sizes)
        logit_rows = [member * classes + 1 for member in group]
        offset_parts = [_reencoded_offsets(box_filter[4 * member:4 * member + 4], box_bias[4 * member:4 * member + 4],
                                           anchor, sizes[member], downscale) for member in group]
        if len(group) == 1:
            logit = graph.conv(source, class_filter[logit_rows], class_bias[logit_rows])
            _confidence_pair(graph, graph.node("Sigmoid", [logit], "sigmoid"), confidence_name)
            filters, bias = offset_parts[0]
            graph.conv(source, filters, bias, output=offsets_name)
            continue
        logits = [graph.conv(source, class_filter[[row]], class_bias[[row]]) for row in logit_rows]
        highest = logits[0]
        for logit in logits[1:]:
            highest = graph.node("Max", [highest, logit], "max")
        exponentials = []
        for logit in logits:
            difference = graph.node("Sub", [logit, highest], "sub")
            exponentials.append(graph.node("Exp", [graph.mul(difference, graph.constant(
                np.array(MERGE_SHARPNESS, np.float32), "sharpness"))], "exp"))
        total = exponentials[0]
        for exponential in exponentials[1:]:
            total = graph.add(total, exponential)
        score = None
        offsets = None
        for logit, exponential, (filters, bias) in zip(logits, exponentials, offset_parts):
            weight = graph.node("Div", [exponential, total], "weight")
            part = graph.mul(weight, graph.node("Sigmoid", [logit], "sigmoid"))
            score = part if score is None else graph.add(score, part)
            weight4 = graph.affine_channels(weight, np.ones((4, 1), np.float32), np.zeros(4, np.float32))
            part = graph.mul(weight4, graph.conv(source, filters, bias))
            offsets = part if offsets is None else graph.add(offsets, part)
        _confidence_pair(graph, score, confidence_name)
        _rename(graph, offsets, offsets_name)

    for pair, anchor in enumerate(SEGMENTER_ANCHORS):
        grid = "h%d" % anchor[2], "w%d" % anchor[2]
        graph.output(str(2 * pair), [1, 2, grid[0], grid[1]])
        graph.output(str(2 * pair + 1), [1, 4, grid[0], grid[1]])
    return graph.model(opset=10)


def _rename(graph, tensor, name):
    """Gives the node that produced `tensor` the output name `name`."""
    for node in graph.nodes:
        if node.output[0] == tensor:
            node.output[0] = name
            node.name = name
            return
    raise KeyError(tensor)


# ---- face identity -------------------------------------------------------------

IDENTITY_MEAN_RGB = (122.782, 117.001, 104.298)
IDENTITY_SIDE = 150


def build_face_identifier(package, input_side=224):
    """dlib's face recognition ResNet as face-api ships it: 128 floats per face.

    Input "image": [1, side, side, 3], BGR, 0-255, the face letterboxed as
    the plug-in's FILL resize does it (face-api pads to a square the same
    way). The graph reverses the channels, subtracts the mean colour, divides
    by 255 and resizes to the network's 150 x 150 as face-api does
    (bilinear, corners not aligned).
    """
    weights = read_manifest_weights(package, "model/face_recognition_model-weights_manifest.json")
    graph = Graph("face_identifier")
    image = graph.input("image", [1, input_side, input_side, 3])
    x = graph.to_nchw(image)
    matrix, _ = bgr_to_rgb_scaled(1 / 255.0, 0.0)
    offset = -np.asarray(IDENTITY_MEAN_RGB, np.float32) / np.float32(255.0)
    x = graph.affine_channels(x, matrix, offset)
    if input_side != IDENTITY_SIDE:
        x = graph.resize(x, (IDENTITY_SIDE, IDENTITY_SIDE))

    def conv(x, prefix, stride, relu, size):
        filters, bias = fold_scale(hwio_to_oihw(weights[prefix + "/conv/filters"]), weights[prefix + "/conv/bias"],
                                   weights[prefix + "/scale/weights"], weights[prefix + "/scale/biases"])
        if stride == 2:
            out = graph.conv(x, filters, bias, stride=2)
            size = (size - filters.shape[2]) // 2 + 1
        else:
            out = graph.conv(x, filters, bias, same=True)
        return (graph.relu(out) if relu else out), size, filters.shape[0]

    def residual(x, prefix, size):
        out, _, _ = conv(x, prefix + "/conv1", 1, True, size)
        out, _, _ = conv(out, prefix + "/conv2", 1, False, size)
        return graph.relu(graph.add(out, x)), size

    def residual_down(x, prefix, size, channels):
        out, out_size, out_channels = conv(x, prefix + "/conv1", 2, True, size)
        out, _, _ = conv(out, prefix + "/conv2", 1, False, out_size)
        pooled = graph.average_pool(x, 2, 2)
        pooled_size = size // 2
        if pooled_size != out_size:
            # face-api appends a row and a column of zeros to the residual branch.
            pads = np.array([0, 0, 0, 0, 0, 0, pooled_size - out_size, pooled_size - out_size], np.int64)
            out = graph.node("Pad", [out, graph.constant(pads, "pads", np.int64)], "pad", mode="constant")
        if out_channels != channels:
            widen = np.zeros((out_channels, channels), np.float32)
            widen[:channels, :channels] = np.eye(channels, dtype=np.float32)
            pooled = graph.affine_channels(pooled, widen, np.zeros(out_channels, np.float32))
        return graph.relu(graph.add(pooled, out)), pooled_size, out_channels

    size = IDENTITY_SIDE
    out, size, channels = conv(x, "conv32_down", 2, True, size)
    out = graph.max_pool(out, 3, 2)
    size = (size - 3) // 2 + 1
    for block in ("conv32_1", "conv32_2", "conv32_3"):
        out, size = residual(out, block, size)
    for down, blocks in (("conv64_down", ("conv64_1", "conv64_2", "conv64_3")),
                         ("conv128_down", ("conv128_1", "conv128_2")),
                         ("conv256_down", ("conv256_1", "conv256_2")), ("conv256_down_out", ())):
        out, size, channels = residual_down(out, down, size, channels)
        for block in blocks:
            out, size = residual(out, block, size)
    pooled = graph.node("GlobalAveragePool", [out], "gap")
    flat = graph.node("Flatten", [pooled], "flatten", axis=1)
    fc = np.asarray(weights["fc"], np.float32)
    graph.gemm(flat, fc, 0.0, output="descriptor")
    graph.output("descriptor", [1, fc.shape[1]])
    return graph.model(opset=11, check=True)
