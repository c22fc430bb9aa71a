"""The networks of human-models (tfjs graph models) and their adapters.

`convert_graph` turns the part of a tfjs graph that leads to the asked
outputs into ONNX nodes, keeping tensors in NCHW (TensorFlow's NHWC
convolutions, pools, pads and concatenations are rewritten for NCHW), so
that no transposes sit between layers. It covers the operations these
networks use; anything else fails the conversion by name.
"""

import numpy as np

from onnx_builder import Graph, bgr_to_rgb_scaled, depthwise_to_oihw, hwio_to_oihw
from tfjs_io import GraphModel


class Unsupported(ValueError):
    pass


class _Tensor:
    """A converted value: an ONNX tensor name (rank 4 NCHW or rank 2) or a constant."""

    def __init__(self, name=None, rank=4, channels=None, constant=None):
        self.name = name
        self.rank = rank
        self.channels = channels
        self.constant = constant


def convert_graph(graph, model, placeholder, outputs):
    """Adds the nodes computing `outputs` (tfjs tensor names) from `placeholder` ([1, C, H, W]).

    `placeholder` maps the graph's Placeholder name to (ONNX name, channels).
    Returns the converted tensors in the order of `outputs`.
    """
    values = {}
    for name, (onnx_name, channels) in placeholder.items():
        values[(name, 0)] = _Tensor(onnx_name, 4, channels)

    def value(reference):
        source = GraphModel.source(reference)
        if source not in values:
            _convert(source[0])
        return values[source]

    def _convert(name):
        node = model.nodes[name]
        op = node["op"]
        inputs = [i for i in node.get("input", []) if not i.startswith("^")]
        if op == "Const":
            values[(name, 0)] = _Tensor(constant=np.asarray(model.weights[name]))
            return
        if op == "Identity":
            values[(name, 0)] = value(inputs[0])
            return
        handler = _HANDLERS.get(op)
        if handler is None:
            raise Unsupported("the operation %s (%s) is not supported" % (op, name))
        values[(name, 0)] = handler(graph, model, node, [value(i) for i in inputs])

    return [value(output) for output in outputs]


def _padding(node):
    return GraphModel.attribute(node, "padding", "VALID")


def _fused(graph, node, out, channels):
    """Applies the fused operations after BiasAdd (which the convolution took as its bias)."""
    operations = GraphModel.attribute(node, "fused_ops", []) or []
    for operation in operations:
        if operation == "BiasAdd":
            continue
        if operation == "Relu":
            out = graph.relu(out)
        elif operation == "Relu6":
            out = graph.clip(out, 0, 6)
        else:
            raise Unsupported("the fused operation %s of %s is not supported" % (operation, node["name"]))
    return _Tensor(out, 4, channels)


def _convolution(graph, model, node, inputs):
    x, filters = inputs[0], inputs[1]
    depthwise = "Depthwise" in node["op"]
    weight = depthwise_to_oihw(filters.constant) if depthwise else hwio_to_oihw(filters.constant)
    bias = None
    operations = GraphModel.attribute(node, "fused_ops", []) or []
    if "BiasAdd" in operations:
        bias = np.asarray(inputs[2].constant, np.float32)
    strides = GraphModel.attribute(node, "strides", [1, 1, 1, 1])
    dilations = GraphModel.attribute(node, "dilations", [1, 1, 1, 1])
    if dilations[1] != 1 or dilations[2] != 1 or strides[1] != strides[2]:
        raise Unsupported("%s: dilated or unevenly strided convolutions are not supported" % node["name"])
    same = _padding(node) == "SAME"
    out = graph.conv(x.name, weight, bias, stride=strides[1], same=same,
                     group=weight.shape[0] if depthwise else 1)
    return _fused(graph, node, out, weight.shape[0])


def _elementwise(graph, model, node, inputs):
    op = {"Add": "Add", "AddV2": "Add", "Sub": "Sub", "Mul": "Mul", "RealDiv": "Div"}[node["op"]]
    a, b = inputs
    if a.constant is not None and b.constant is not None:
        raise Unsupported("%s: constant folding is not supported" % node["name"])
    if a.constant is not None and op in ("Add", "Mul"):
        a, b = b, a
    if b.constant is not None:
        constant = np.asarray(b.constant, np.float32)
        if constant.size > 1:
            constant = constant.reshape((1, -1, 1, 1) if a.rank == 4 else (1, -1))
        return _Tensor(graph.node(op, [a.name, graph.constant(constant, "k")], op.lower()), a.rank, a.channels)
    if a.constant is not None:
        raise Unsupported("%s: a constant on the left of %s is not supported" % (node["name"], op))
    return _Tensor(graph.node(op, [a.name, b.name], op.lower()), max(a.rank, b.rank), a.channels or b.channels)


def _bound(graph, model, node, inputs):
    x, bound = inputs
    if bound.constant is None or np.asarray(bound.constant).size != 1:
        raise Unsupported("%s: only a scalar bound is supported" % node["name"])
    limit = float(np.asarray(bound.constant).ravel()[0])
    low, high = (limit, 3.4e38) if node["op"] == "Maximum" else (-3.4e38, limit)
    return _Tensor(graph.clip(x.name, low, high), x.rank, x.channels)


def _unary(graph, model, node, inputs):
    x = inputs[0]
    if node["op"] == "Relu6":
        return _Tensor(graph.clip(x.name, 0, 6), x.rank, x.channels)
    op = {"Relu": "Relu", "Sigmoid": "Sigmoid", "Tanh": "Tanh", "Softmax": "Softmax"}[node["op"]]
    attributes = {"axis": 1} if op == "Softmax" else {}
    if op == "Softmax" and x.rank != 2:
        raise Unsupported("%s: Softmax only over the features of a [1, N] tensor" % node["name"])
    return _Tensor(graph.node(op, [x.name], op.lower(), **attributes), x.rank, x.channels)


def _max_pool(graph, model, node, inputs):
    x = inputs[0]
    size = GraphModel.attribute(node, "ksize")
    strides = GraphModel.attribute(node, "strides")
    attributes = {"kernel_shape": size[1:3], "strides": strides[1:3]}
    if _padding(node) == "SAME":
        attributes["auto_pad"] = "SAME_UPPER"
    return _Tensor(graph.node("MaxPool", [x.name], "maxpool", **attributes), 4, x.channels)


def _mean(graph, model, node, inputs):
    x, axes = inputs
    if sorted(np.asarray(axes.constant).ravel().tolist()) != [1, 2]:
        raise Unsupported("%s: only the mean over height and width is supported" % node["name"])
    pooled = graph.node("GlobalAveragePool", [x.name], "gap")
    if GraphModel.attribute(node, "keep_dims", False):
        return _Tensor(pooled, 4, x.channels)
    return _Tensor(graph.node("Flatten", [pooled], "flatten", axis=1), 2, x.channels)


def _matmul(graph, model, node, inputs):
    x, weight = inputs[0], inputs[1]
    weight = np.asarray(weight.constant, np.float32)
    operations = GraphModel.attribute(node, "fused_ops", []) or []
    bias = np.asarray(inputs[2].constant, np.float32) if "BiasAdd" in operations else np.zeros(weight.shape[1],
                                                                                               np.float32)
    out = graph.gemm(x.name, weight, bias)
    for operation in operations:
        if operation == "Relu":
            out = graph.relu(out)
        elif operation != "BiasAdd":
            raise Unsupported("the fused operation %s of %s is not supported" % (operation, node["name"]))
    return _Tensor(out, 2, weight.shape[1])


def _pad(graph, model, node, inputs):
    x, paddings = inputs
    paddings = np.asarray(paddings.constant).reshape(4, 2)
    out = x.name
    channels = x.channels
    if paddings[3].any():
        if paddings[3][0] != 0:
            raise Unsupported("%s: channels padded in front are not supported" % node["name"])
        # Zero channels appended, as a 1x1 convolution (the importer pads
        # only height and width).
        added = int(paddings[3][1])
        widen = np.zeros((channels + added, channels), np.float32)
        widen[:channels, :channels] = np.eye(channels, dtype=np.float32)
        out = graph.affine_channels(out, widen, np.zeros(channels + added, np.float32))
        channels += added
    if paddings[1].any() or paddings[2].any():
        pads = np.array([0, 0, paddings[1][0], paddings[2][0], 0, 0, paddings[1][1], paddings[2][1]], np.int64)
        out = graph.node("Pad", [out, graph.constant(pads, "pads", np.int64)], "pad", mode="constant")
    return _Tensor(out, 4, channels)


def _concat(graph, model, node, inputs):
    *parts, axis = inputs
    if int(np.asarray(axis.constant).ravel()[0]) not in (3, -1):
        raise Unsupported("%s: only concatenation of channels is supported" % node["name"])
    return _Tensor(graph.node("Concat", [p.name for p in parts], "concat", axis=1), 4,
                   sum(p.channels for p in parts))


def _resize(graph, model, node, inputs):
    x, size = inputs
    size = np.asarray(size.constant).ravel().tolist()
    if GraphModel.attribute(node, "align_corners", False):
        transform = "align_corners"
    elif GraphModel.attribute(node, "half_pixel_centers", False):
        transform = "half_pixel"
    else:
        transform = "asymmetric"
    mode = "linear" if node["op"] == "ResizeBilinear" else "nearest"
    return _Tensor(graph.resize(x.name, size, mode=mode, transform=transform), 4, x.channels)


_HANDLERS = {
    "Conv2D": _convolution, "_FusedConv2D": _convolution,
    "DepthwiseConv2dNative": _convolution, "FusedDepthwiseConv2dNative": _convolution,
    "Add": _elementwise, "AddV2": _elementwise, "Sub": _elementwise, "Mul": _elementwise, "RealDiv": _elementwise,
    "Maximum": _bound, "Minimum": _bound,
    "Relu": _unary, "Relu6": _unary, "Sigmoid": _unary, "Tanh": _unary, "Softmax": _unary,
    "MaxPool": _max_pool, "Mean": _mean, "_FusedMatMul": _matmul, "MatMul": _matmul,
    "Pad": _pad, "PadV2": _pad, "ConcatV2": _concat,
    "ResizeBilinear": _resize, "ResizeNearestNeighbor": _resize,
}


def _placeholder(model):
    return [name for name in model.order if model.nodes[name]["op"] == "Placeholder"][0]


def _image_input(graph, side):
    """The plug-ins' image input ("image", [1, side, side, 3], 0-255) as NCHW."""
    return graph.to_nchw(graph.input("image", [1, side, side, 3]))


# ---- face verifier ---------------------------------------------------------------

VERIFIER_SIDE = 128
VERIFIER_CLASSES = 11
VERIFIER_UPRIGHT = 3
VERIFIER_NO_FACE = 8


def _blazeface_score_heads(model):
    """The two convolutions whose outputs the graph reshapes into the 896 anchor scores."""
    heads = []
    for name in model.order:
        node = model.nodes[name]
        if node["op"] == "Reshape" and "classificators" in name:
            heads.append(GraphModel.source(node["input"][0])[0])
    return heads


def build_face_verifier(package):
    """BlazeFace (front camera) as the segmenter's face verifier.

    Input "image": [1, 128, 128, 3], BGR, 0-255 (a square cut around a
    detection, letterboxed). BlazeFace reads RGB scaled to -1..1. Its best
    anchor score p = sigmoid(max logit) answers "is there a face": output
    "orientation" [1, 11] holds p for class 3 (upright face) and 1 - p for
    class 8 (no face), zero elsewhere. BlazeFace does not tell how a face is
    turned, so every face it accepts is taken as upright.
    """
    model = GraphModel(package, "models/blazeface-front.json")
    graph = Graph("face_verifier")
    x = _image_input(graph, VERIFIER_SIDE)
    matrix, offset = bgr_to_rgb_scaled(1 / 127.5, -1.0)
    x = graph.affine_channels(x, matrix, offset)
    heads = convert_graph(graph, model, {_placeholder(model): (x, 3)}, _blazeface_score_heads(model))
    # The largest logit of each anchor map, then the largest of those, one
    # column at a time (the importer reduces over no other axis).
    maxima = [graph.node("Flatten", [graph.node("GlobalMaxPool", [head.name], "gmp")], "flatten", axis=1)
              for head in heads]
    joined = graph.node("Concat", maxima, "concat", axis=1)
    count = sum(head.channels for head in heads)
    best = None
    for column in range(count):
        pick = np.zeros((count, 1), np.float32)
        pick[column, 0] = 1.0
        value = graph.gemm(joined, pick, 0.0)
        best = value if best is None else graph.node("Max", [best, value], "max")
    score = graph.node("Sigmoid", [best], "score")
    weight = np.zeros((1, VERIFIER_CLASSES), np.float32)
    bias = np.zeros(VERIFIER_CLASSES, np.float32)
    weight[0, VERIFIER_UPRIGHT] = 1.0
    weight[0, VERIFIER_NO_FACE] = -1.0
    bias[VERIFIER_NO_FACE] = 1.0
    graph.gemm(score, weight, bias, output="orientation")
    graph.output("orientation", [1, VERIFIER_CLASSES])
    return graph.model(opset=11, check=False)


# ---- face classifier -------------------------------------------------------------

CLASSIFIER_SIDE = 224
EMOTION_SIDE = 64
# The plug-in's age bands (baby, child, young adult, adult, senior) in years.
AGE_BANDS = ((0, 2), (3, 12), (13, 29), (30, 59), (60, 99))
EMOTION_HAPPY = 3  # angry, disgust, fear, happy, sad, surprise, neutral
# ITU-R BT.601 luminance weights of R, G, B.
LUMINANCE = (0.299, 0.587, 0.114)
# Outputs without a model here are not numbers: the face classifier then
# sets no eye, beard or glasses class and its eyes-open score is no number,
# and a score that is not a number gives no tag. The model names them
# untrained, so that their NaN is not taken for a fault of the network.
NEUTRAL_OUTPUTS = (("Beard", [np.nan]), ("Eyes", [np.nan]), ("Glasses", [np.nan, np.nan, np.nan]))


def build_face_classifier(package):
    """Age and gender from faceres, smile from the mini-Xception emotion net.

    Input "image": [1, 224, 224, 3], BGR, 0-255, the aligned face as the
    identity network gets it. Outputs as the portrait tagger reads them:
    "Age" [1, 5] (faceres's 100 one-year probabilities summed into the five
    bands), "Gender" [1, 1] p(female), "Smile" [1, 1] p(not smiling), and
    "Beard", "Eyes" and "Glasses" as NaN (no model here; named untrained in the
    model's metadata).
    """
    faceres = GraphModel(package, "models/faceres.json")
    emotion = GraphModel(package, "models/emotion.json")
    graph = Graph("face_classifier")
    x = _image_input(graph, CLASSIFIER_SIDE)
    matrix, offset = bgr_to_rgb_scaled(1.0, 0.0)
    rgb = graph.affine_channels(x, matrix, offset)
    gender, age = convert_graph(graph, faceres, {_placeholder(faceres): (rgb, 3)},
                                ["gender_pred/Sigmoid", "age_pred/Softmax"])
    # Grey 64 x 64 scaled to -1..1, from the BGR input.
    grey = graph.affine_channels(x, [[LUMINANCE[2] * 2 / 255, LUMINANCE[1] * 2 / 255, LUMINANCE[0] * 2 / 255]],
                                 [-1.0])
    grey = graph.resize(grey, (EMOTION_SIDE, EMOTION_SIDE))
    (emotions,) = convert_graph(graph, emotion, {_placeholder(emotion): (grey, 1)},
                                ["StatefulPartitionedCall/model_1/predictions/Softmax"])
    bands = np.zeros((100, len(AGE_BANDS)), np.float32)
    for band, (first, last) in enumerate(AGE_BANDS):
        bands[first:last + 1, band] = 1.0
    graph.gemm(age.name, bands, np.zeros(len(AGE_BANDS)), output="Age")
    graph.gemm(gender.name, [[-1.0]], [1.0], output="Gender")
    smile = np.zeros((7, 1), np.float32)
    smile[EMOTION_HAPPY, 0] = -1.0
    graph.gemm(emotions.name, smile, [1.0], output="Smile")
    for name, values in NEUTRAL_OUTPUTS:
        graph.gemm(gender.name, np.zeros((1, len(values))), values, output=name)
    for name, size in (("Age", 5), ("Beard", 1), ("Eyes", 1), ("Gender", 1), ("Glasses", 3), ("Smile", 1)):
        graph.output(name, [1, size])
    return graph.model(opset=11, check=False, untrained_outputs=[name for name, _ in NEUTRAL_OUTPUTS])


# ---- object detector -------------------------------------------------------------

DETECTOR_SIDE = 640
CENTERNET_SIDE = 512
CENTERNET_STRIDE = 4
# The tagger's detector classes by output position (detection/detector_output_info.json)
# and their COCO indices in CenterNet's 80 classes.
DETECTOR_CLASSES = (("people", 0), ("bicycle", 1), ("car", 2), ("motorcycle", 3), ("bus", 5), ("truck", 7),
                    ("dog", 16), ("cat", 15), ("boat", 8), ("train", 6))
# CenterNet's peak scores run lower than those the tagger's per-class limits
# were set for. A score of CENTERNET_PRESENT (an object plainly there on the
# labelled photos) is moved onto each class's limit by a shift of the logit,
# which keeps the order of scores: logit(s') = logit(s) + logit(limit) - logit(CENTERNET_PRESENT).
CENTERNET_PRESENT = 0.35
TAGGER_LIMITS = {"bus": 0.9, "truck": 0.9, "motorcycle": 0.9, "car": 0.65, "bicycle": 0.8, "people": 0.65}
TAGGER_DEFAULT_LIMIT = 0.7
CENTERNET_HEADS = ("tower_0/CenternetHead/centernet_cls_output/BiasAdd", "tower_0/mul")
# CenterNet keeps the cells that are the largest of their 3 x 3 neighbourhood
# (an equality test OpenCV cannot run). Here each score is multiplied by
# exp(PEAK_SHARPNESS * (logit - 3 x 3 maximum of the logits)): 1 at a peak, near 0
# next to one, so the detector's 1000-candidate limit is not spent on the
# slopes around large objects.
PEAK_SHARPNESS = 20.0


def _logit(p):
    return float(np.log(p / (1 - p)))


def build_object_detector(package):
    """CenterNet (MobileNet V3, COCO) as the scene tagger's detector.

    Input "image": [1, 640, 640, 3], RGB, 0-255 (the photo's longer side 640,
    padded at the right and bottom), which is what CenterNet reads too, at 512. Output "output" [1, 16384, 15]: one row
    per cell of CenterNet's 128 x 128 map: the box centre, width and height
    in input pixels, objectness 1, and the scores of the tagger's ten classes.
    CenterNet's own peak picking is left to the detector's suppression.
    """
    model = GraphModel(package, "models/centernet.json")
    graph = Graph("detector")
    x = _image_input(graph, DETECTOR_SIDE)
    x = graph.resize(x, (CENTERNET_SIDE, CENTERNET_SIDE), transform="half_pixel")
    logits, sides = convert_graph(graph, model, {_placeholder(model): (x, 3)}, list(CENTERNET_HEADS))
    cells = CENTERNET_SIDE // CENTERNET_STRIDE
    scale = DETECTOR_SIDE / CENTERNET_SIDE
    classes = len(DETECTOR_CLASSES)
    # Channels: cx, cy, w, h from the four side distances (left, top, right,
    # bottom) plus the cell's position; objectness; the shifted class logits.
    geometry = np.zeros((4, 4), np.float32)
    geometry[0] = [-0.5, 0, 0.5, 0]
    geometry[1] = [0, -0.5, 0, 0.5]
    geometry[2] = [1, 0, 1, 0]
    geometry[3] = [0, 1, 0, 1]
    boxes = graph.affine_channels(sides.name, geometry * scale, np.zeros(4, np.float32))
    grid = np.zeros((1, 4, cells, cells), np.float32)
    grid[0, 0] = (np.arange(cells)[None, :] * CENTERNET_STRIDE) * scale
    grid[0, 1] = (np.arange(cells)[:, None] * CENTERNET_STRIDE) * scale
    boxes = graph.add(boxes, graph.constant(grid, "grid"))
    pick = np.zeros((classes, logits.channels), np.float32)
    shift = np.zeros(classes, np.float32)
    for position, (name, coco) in enumerate(DETECTOR_CLASSES):
        pick[position, coco] = 1.0
        shift[position] = _logit(TAGGER_LIMITS.get(name, TAGGER_DEFAULT_LIMIT)) - _logit(CENTERNET_PRESENT)
    picked = graph.affine_channels(logits.name, pick, shift)
    neighbourhood = graph.node("MaxPool", [picked], "peaks", kernel_shape=[3, 3], strides=[1, 1],
                               pads=[1, 1, 1, 1])
    peak = graph.node("Exp", [graph.mul(graph.node("Sub", [picked, neighbourhood], "below"),
                                        graph.constant(np.array(PEAK_SHARPNESS, np.float32), "sharpness"))], "peak")
    scores = graph.mul(graph.node("Sigmoid", [picked], "sigmoid"), peak)
    objectness = graph.affine_channels(sides.name, np.zeros((1, 4), np.float32), [1.0])
    rows = graph.node("Concat", [boxes, objectness, scores], "rows", axis=1)
    flat = graph.node("Reshape", [rows, graph.constant(np.array([1, 5 + classes, cells * cells], np.int64), "shape",
                                                       np.int64)], "flat")
    graph.node("Transpose", [flat], output="output", perm=[0, 2, 1])
    graph.output("output", [1, cells * cells, 5 + classes])
    return graph.model(opset=11, check=False)


# ---- comparison with the originals -------------------------------------------------

def reference_runs(reference, picture, package):
    """Adds the bare networks' runs to `reference`; returns what to compare, by name.

    Each entry: (builder of the bare network, ONNX inputs, ONNX outputs,
    reference key, transform of our output to the reference's layout).
    """
    checks = {}

    def bare(path, outputs, side, channels, nchw_outputs=False):
        def build(package):
            model = GraphModel(package, path)
            graph = Graph("bare")
            x = graph.to_nchw(graph.input("image", [1, side, side, channels]))
            converted = convert_graph(graph, model, {_placeholder(model): (x, channels)}, outputs)
            names = []
            for index, tensor in enumerate(converted):
                name = "out%d" % index
                if tensor.rank == 4:
                    graph.node("Transpose", [tensor.name], output=name, perm=[0, 2, 3, 1])
                    graph.output(name, [1, "height", "width", tensor.channels])
                else:
                    graph.node("Flatten", [tensor.name], output=name, axis=1)
                    graph.output(name, [1, tensor.channels])
                names.append(name)
            return graph.model(opset=11, check=False)
        return build

    runs = [
        ("BlazeFace scores (bare)", "blazeface-front", "models/blazeface-front.json",
         _blazeface_score_heads(GraphModel(package, "models/blazeface-front.json")), 128, 3,
         picture(128, 2) / 127.5 - 1),
        ("faceres (bare)", "faceres", "models/faceres.json", ["gender_pred/Sigmoid", "age_pred/Softmax"], 224, 3,
         picture(224, 3)),
        ("emotion (bare)", "emotion", "models/emotion.json", ["StatefulPartitionedCall/model_1/predictions/Softmax"],
         64, 1, picture(64, 4)[:, :, :1] / 127.5 - 1),
        ("CenterNet heads (bare)", "centernet", "models/centernet.json", list(CENTERNET_HEADS), 512, 3,
         picture(512, 5)),
    ]
    for title, net, path, outputs, side, channels, data in runs:
        key = "graph-" + net
        reference.add(key, net, data[None], outputs=outputs)
        names = ["out%d" % i for i in range(len(outputs))]
        checks[title] = (bare(path, outputs, side, channels), {"image": data[None]}, names, key,
                         lambda index, value: value)
    return checks
