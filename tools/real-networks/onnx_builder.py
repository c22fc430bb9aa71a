"""A small ONNX graph writer for the networks OpenCV 4.6's importer can run.

Tensors are NCHW float32 inside the graph. What the importer of Debian's
OpenCV 4.6 takes shapes the forms used here: Clip with its bounds as
attributes (so the opset is 10, or the checker is skipped at 11), no float16
initialisers, no broadcasting of a [1, 1, h, w] map over channels (a 1x1
convolution repeats it instead), constants of elementwise operations shaped
[1, C, 1, 1].
"""

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

IR_VERSION = 6
# The metadata key under which a model names its outputs without trained
# weights, separated by ","; the neural-net interface reads it.
UNTRAINED_OUTPUTS_KEY = "untrained outputs"


class Graph:
    def __init__(self, name):
        self.name = name
        self.nodes = []
        self.initializers = []
        self.inputs = []
        self.outputs = []
        self.counter = 0

    def fresh(self, stem):
        self.counter += 1
        return "%s_%d" % (stem, self.counter)

    def constant(self, value, stem="c", dtype=np.float32):
        name = self.fresh(stem)
        self.initializers.append(numpy_helper.from_array(np.ascontiguousarray(value, dtype=dtype), name))
        return name

    def node(self, op, inputs, stem=None, output=None, **attributes):
        output = output or self.fresh(stem or op.lower())
        self.nodes.append(helper.make_node(op, list(inputs), [output], name=output, **attributes))
        return output

    def input(self, name, shape):
        self.inputs.append(helper.make_tensor_value_info(name, TensorProto.FLOAT, shape))
        return name

    def output(self, name, shape):
        self.outputs.append(helper.make_tensor_value_info(name, TensorProto.FLOAT, shape))

    # ---- layers ------------------------------------------------------------

    def conv(self, x, weight, bias=None, stride=1, pads=None, same=False, group=1, output=None):
        """weight is OIHW; `same` pads as TensorFlow's "SAME" (more at the end)."""
        weight = np.asarray(weight, np.float32)
        inputs = [x, self.constant(weight, "w")]
        if bias is not None:
            inputs.append(self.constant(np.asarray(bias, np.float32).reshape(-1), "b"))
        attributes = {"kernel_shape": list(weight.shape[2:]), "strides": [stride, stride], "group": group}
        if same:
            attributes["auto_pad"] = "SAME_UPPER"
        else:
            attributes["pads"] = list(pads or [0, 0, 0, 0])
        return self.node("Conv", inputs, "conv", output, **attributes)

    def affine_channels(self, x, matrix, offset, output=None):
        """A 1x1 convolution: out[o] = sum_i matrix[o, i] * x[i] + offset[o]."""
        matrix = np.asarray(matrix, np.float32)
        return self.conv(x, matrix.reshape(matrix.shape[0], matrix.shape[1], 1, 1), offset, output=output)

    def gemm(self, x, weight, bias, output=None):
        """x [1, K] times weight [K, N] plus bias [N]; the weight is stored transposed, as OpenCV reads it."""
        weight = np.asarray(weight, np.float32)
        bias = np.broadcast_to(np.asarray(bias, np.float32), (weight.shape[1],))
        return self.node("Gemm", [x, self.constant(weight.T, "w"), self.constant(bias, "b")], "gemm", output,
                         transB=1)

    def clip(self, x, low, high):
        return self.node("Clip", [x], "clip", min=float(low), max=float(high))

    def relu(self, x):
        return self.node("Relu", [x], "relu")

    def add(self, a, b, output=None):
        return self.node("Add", [a, b], "add", output)

    def mul(self, a, b, output=None):
        return self.node("Mul", [a, b], "mul", output)

    def to_nchw(self, x):
        return self.node("Transpose", [x], "nchw", perm=[0, 3, 1, 2])

    def max_pool(self, x, kernel, stride, pads=(0, 0, 0, 0)):
        return self.node("MaxPool", [x], "maxpool", kernel_shape=[kernel, kernel], strides=[stride, stride],
                         pads=list(pads))

    def average_pool(self, x, kernel, stride):
        return self.node("AveragePool", [x], "avgpool", kernel_shape=[kernel, kernel], strides=[stride, stride])

    def resize(self, x, size, mode="linear", transform="asymmetric", output=None):
        """Resizes the height and width of x (NCHW, batch 1) to `size` (height, width)."""
        roi = self.constant(np.zeros(0, np.float32), "roi")
        scales = self.constant(np.zeros(0, np.float32), "scales")
        sizes = self.constant(np.array([1, 0, size[0], size[1]], np.int64), "sizes", np.int64)
        return self.node("Resize", [x, roi, scales, sizes], "resize", output, mode=mode,
                         coordinate_transformation_mode=transform)

    # ---- the model -----------------------------------------------------------

    def model(self, opset, check=True, untrained_outputs=()):
        """The model; `untrained_outputs` names the outputs that hold no trained
        weights, whose values (NaN among them) are no fault of the network."""
        graph = helper.make_graph(self.nodes, self.name, self.inputs, self.outputs, self.initializers)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", opset)],
                                  producer_name="qor-convert-networks")
        model.ir_version = IR_VERSION
        if untrained_outputs:
            helper.set_model_props(model, {UNTRAINED_OUTPUTS_KEY: ",".join(untrained_outputs)})
        if check:
            onnx.checker.check_model(model)
        return model


def fold_scale(weight_oihw, bias, scale, shift):
    """Folds out = (conv(x) + bias) * scale + shift into the convolution."""
    scale = np.asarray(scale, np.float32)
    weight = np.asarray(weight_oihw, np.float32) * scale.reshape(-1, 1, 1, 1)
    return weight, np.asarray(bias, np.float32) * scale + np.asarray(shift, np.float32)


def hwio_to_oihw(weight):
    """TensorFlow's convolution filter [h, w, in, out] as ONNX's [out, in, h, w]."""
    return np.ascontiguousarray(np.transpose(np.asarray(weight, np.float32), (3, 2, 0, 1)))


def depthwise_to_oihw(weight):
    """TensorFlow's depthwise filter [h, w, channels, 1] as a grouped ONNX filter [channels, 1, h, w]."""
    weight = np.asarray(weight, np.float32)
    if weight.shape[3] != 1:
        raise ValueError("depthwise filters with a channel multiplier are not supported")
    return np.ascontiguousarray(np.transpose(weight, (2, 3, 0, 1)))


def bgr_to_rgb_scaled(scale, offset):
    """The 1x1 convolution that reverses BGR to RGB and maps v to v * scale + offset[c]."""
    matrix = np.zeros((3, 3), np.float32)
    for c in range(3):
        matrix[c, 2 - c] = scale
    return matrix, np.broadcast_to(np.asarray(offset, np.float32), (3,)).copy()
