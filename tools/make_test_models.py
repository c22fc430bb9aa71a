#!/usr/bin/python3
"""Write tiny ONNX models with given input and output names, types and shapes.

The networks the system runs are placeholders here: this tool writes small,
deterministic ONNX models that have exactly the inputs and outputs a caller
expects, so that the code that loads and runs networks can be built and tested
without any trained model. It never downloads anything; it needs only Debian's
python3-onnx and python3-numpy.

A model is described by a JSON object:

    {
      "file": "Scene_coreml.mlmodel",        # written below --out-dir
      "body": "dense",                       # identity | conv | dense | pooled | table | copy_encoder | copy_decoder
      "inputs":  [{"name": "image", "type": "float32", "shape": [1, 8, 8, 3]}],
      "outputs": [{"name": "logits", "type": "float32", "shape": [1, 5]},
                  {"name": "embedding", "shape": [1, 4], "activation": "l2norm"}],
      "layout": "NHWC",                      # of 4-D inputs: NCHW (default) or NHWC
      "grid": 2                              # dense: average-pool 4-D inputs first
    }

Shapes list integers; a string (or -1, "?") makes a dimension dynamic, stored
as a symbolic dimension; [] is a scalar. Types: float32 (default), float64, int32, int64, uint8.

Bodies and what they compute (all numbers in float32 inside the graph):

* identity: output k = input k (input 0 when there are fewer inputs), cast to
  the output's type. An output without "shape" takes its input's shape.
* conv: one 4-D input in the given layout; a convolution with a square kernel
  ("kernel", default 1, zero padding that keeps height and width), every weight
  equal to "weight" (default 1.0) and every bias to "bias" (default 0.0). The
  output channel count comes from the output's shape (same layout as the input).
  So a 1x1 kernel gives, per pixel, weight * (sum of the input channels) + bias.
* dense: the features f are all inputs cast to float and flattened (a 4-D input
  is first average-pooled to a grid x grid raster when "grid" is given; an
  input with a free size after the batch dimension, such as a token sequence
  of any length, gives its mean as its one feature), joined in input order;
  N is their count. Output k, with M elements, is
  activation(scale * f @ W + bias) reshaped to its shape, where W has N rows and
  M columns. With "weights": "ramp" (the default) W[i, j] = (j + 1) / N, so
  before the activation element j is scale * (j + 1) * mean(f) + bias. With
  "weights": "random" W is drawn from a normal distribution seeded by "seed"
  (default 0) plus the output's index, divided by sqrt(N). "scale", "bias",
  "activation", "weights" and "seed" may be given per output; per model they
  set the default. Activations: none (default), relu, sigmoid, tanh, softmax
  (over all M elements), l2norm (divide by the Euclidean norm).
* pooled: one 4-D image input in the given layout, of any height and width.
  Per pixel v = sum over the input channels c of "mix"[c] * channel c; each
  output then averages v over cells of "stride" x "stride" pixels (the
  output's own "stride"; rows and columns that fill no whole cell are left
  out) and its channel k is "weights"[k] * that average + "bias"[k]. Outputs
  are NCHW, [1, K, height / stride, width / stride], with their height and
  width given as names (free). So a few numbers make a detector of coloured
  patches: mix (1, -1, -1) / 255 on a BGR image is 1 on saturated blue and
  at most 0 on white, grey or skin.
* table: every output is a given table, whatever the inputs hold. An output's
  "values" is a nested list of numbers as deep as the output's rank; it may be
  shorter than the output along any axis, and the output is the table padded
  with zeros at the end of each such axis (no "values": all zeros); the
  text "nan" stands for a value that is not a number. So a
  detector output of 25200 rows can be written as its first few rows. The
  inputs enter as zeros (pooled like dense's with a grid of 1), because a
  graph whose outputs ignore the inputs does not load.
* copy_encoder: a sequence-to-sequence encoder that hands its ids on. Inputs
  ids and mask, both [1, M]; the one output (M elements, float) is
  ids * mask, reshaped to its shape (e.g. [1, M, 1] hidden states).
* copy_decoder: the decoder that copies them. Inputs ids [1, M], mask
  [1, M] and the encoder's output (M elements); the one output [1, M, V]
  holds at row i the scores 2 h v - v^2 for v = 0 .. V - 1, h = hidden[i] *
  mask[i], which peak at v = h: a greedy decoder reproduces the encoder's
  ids. The ids input is used (times zero) only because a graph input that no
  node reads breaks the network. OpenCV's importer takes the per-row
  products and the Gemm (transB) layers this needs; a broadcast subtraction
  of [1, M, 1] and [1, 1, V] it does not take.

Command line:

    make_test_models.py --spec models.json --out-dir DIR
        writes every model of the file: a model object, a list of them, or an
        object with a "models" list; each needs "file".
    make_test_models.py --file net.onnx --body dense \\
        --input image:float32:1x8x8x3 --output logits:float32:1x5 \\
        [--option grid=2 --option layout=NHWC ...]
        writes one model; dimensions are joined by "x", "?" or a name makes one
        dynamic; option values are read as JSON where they parse, else as text.

"initializers_as_inputs": true also lists the weights among the graph's
inputs, as older exporters did.

An output with "untrained": true holds no trained weights (a placeholder
whose values, NaN among them, mean nothing): the model names such outputs in
its metadata_props entry "untrained outputs", separated by ",", in output
order, so that whoever runs the network takes a NaN there for what it is. A
model without such outputs gets no entry.

In a spec file, an input or output may give "like": "FILE:NAME" instead of
its type and shape: it takes those of tensor NAME of the model written to
FILE in the same file, so that two models that must agree (an encoder of
text and one of images into the same space) state the size once.

An input or output without "shape" is written without one (identity outputs
take their input's shape instead). Every model whose inputs and outputs all
have shapes is checked with onnx.checker before it is written.
"""

import argparse
import json
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 11
IR_VERSION = 6

TYPES = {
    "float32": TensorProto.FLOAT,
    "float64": TensorProto.DOUBLE,
    "int32": TensorProto.INT32,
    "int64": TensorProto.INT64,
    "uint8": TensorProto.UINT8,
}

# The metadata key under which a model names its outputs without trained
# weights; the neural-net interface reads it.
UNTRAINED_OUTPUTS_KEY = "untrained outputs"

ACTIVATIONS = ("none", "relu", "sigmoid", "tanh", "softmax", "l2norm")

# Weight matrices above this many elements would make a "tiny" model large.
MAX_WEIGHTS = 8 * 1024 * 1024


class SpecError(Exception):
    pass


class GraphBuilder:
    """Collects nodes and constants with unique names."""

    def __init__(self):
        self.nodes = []
        self.initializers = []
        self.counter = 0

    def fresh(self, stem):
        self.counter += 1
        return "%s_%d" % (stem, self.counter)

    def const(self, stem, array):
        name = self.fresh(stem)
        self.initializers.append(numpy_helper.from_array(np.asarray(array), name))
        return name

    def node(self, op, inputs, output=None, **attrs):
        output = output or self.fresh(op.lower())
        self.nodes.append(helper.make_node(op, inputs, [output], name=self.fresh("node_" + op.lower()), **attrs))
        return output


def _dims(shape, what):
    if not isinstance(shape, list):
        raise SpecError("%s: shape must be a list" % what)
    dims = []
    for index, dim in enumerate(shape):
        if isinstance(dim, bool):
            raise SpecError("%s: bad dimension %r" % (what, dim))
        if isinstance(dim, int) and dim > 0:
            dims.append(dim)
        elif isinstance(dim, int) and dim == -1 or dim == "?":
            dims.append("d%d" % index)
        elif isinstance(dim, str) and dim:
            dims.append(dim)
        else:
            raise SpecError("%s: bad dimension %r" % (what, dim))
    return dims


def _static(dims, what):
    if any(not isinstance(d, int) for d in dims):
        raise SpecError("%s: needs a fixed shape, got %r" % (what, dims))
    return dims


def _tensor(entry, what):
    if not isinstance(entry, dict) or not isinstance(entry.get("name"), str) or not entry["name"]:
        raise SpecError("%s: needs a name" % what)
    type_name = entry.get("type", "float32")
    if type_name not in TYPES:
        raise SpecError("%s %s: unknown type %r (known: %s)" % (what, entry["name"], type_name, ", ".join(TYPES)))
    dims = _dims(entry["shape"], "%s %s" % (what, entry["name"])) if "shape" in entry else None
    return {"name": entry["name"], "type": type_name, "dims": dims, "spec": entry}


def _to_float(g, name, type_name):
    return name if type_name == "float32" else g.node("Cast", [name], to=TensorProto.FLOAT)


def _from_float(g, name, type_name, output):
    if type_name == "float32":
        return g.node("Identity", [name], output=output)
    return g.node("Cast", [name], output=output, to=TYPES[type_name])


def _to_nchw(g, name, layout):
    return g.node("Transpose", [name], perm=[0, 3, 1, 2]) if layout == "NHWC" else name


def _from_nchw(g, name, layout, output=None):
    if layout == "NHWC":
        return g.node("Transpose", [name], output=output, perm=[0, 2, 3, 1])
    return name


def _layout(model):
    layout = model.get("layout", "NCHW")
    if layout not in ("NCHW", "NHWC"):
        raise SpecError("layout must be NCHW or NHWC, got %r" % layout)
    return layout


def _identity(g, model, inputs, outputs):
    if not inputs:
        raise SpecError("identity: needs an input")
    for index, out in enumerate(outputs):
        source = inputs[index] if index < len(inputs) else inputs[0]
        if out["dims"] is None:
            out["dims"] = source["dims"]
        if out["dims"] is not None and source["dims"] is not None and len(out["dims"]) != len(source["dims"]):
            raise SpecError("identity: output %s must have the rank of input %s" % (out["name"], source["name"]))
        if out["type"] == source["type"]:
            g.node("Identity", [source["name"]], output=out["name"])
        else:
            g.node("Cast", [source["name"]], output=out["name"], to=TYPES[out["type"]])


def _conv(g, model, inputs, outputs):
    if len(inputs) != 1 or len(outputs) != 1:
        raise SpecError("conv: needs exactly one input and one output")
    source, out = inputs[0], outputs[0]
    layout = _layout(model)
    if source["dims"] is None or len(source["dims"]) != 4:
        raise SpecError("conv: the input must have four dimensions")
    channel_axis = 1 if layout == "NCHW" else 3
    in_channels = source["dims"][channel_axis]
    if not isinstance(in_channels, int):
        raise SpecError("conv: the input's channel count must be fixed")
    if out["dims"] is None:
        raise SpecError("conv: the output needs a shape")
    out_channels = out["dims"][channel_axis] if len(out["dims"]) == 4 else None
    if not isinstance(out_channels, int):
        raise SpecError("conv: the output's channel count must be fixed")
    kernel = int(model.get("kernel", 1))
    if kernel < 1 or kernel % 2 == 0:
        raise SpecError("conv: kernel must be a positive odd number")
    weights = np.full((out_channels, in_channels, kernel, kernel), float(model.get("weight", 1.0)), np.float32)
    bias = np.full((out_channels,), float(model.get("bias", 0.0)), np.float32)
    value = _to_nchw(g, _to_float(g, source["name"], source["type"]), layout)
    pad = kernel // 2
    value = g.node("Conv", [value, g.const("conv_weight", weights), g.const("conv_bias", bias)],
                   kernel_shape=[kernel, kernel], pads=[pad, pad, pad, pad])
    value = _from_nchw(g, value, layout)
    _from_float(g, value, out["type"], out["name"])


def _features(g, model, inputs):
    """Flattened float features of all inputs and their count."""
    layout = _layout(model)
    grid = model.get("grid")
    parts, count = [], 0
    for source in inputs:
        dims = source["dims"]
        if dims is None:
            raise SpecError("dense: input %s needs a shape" % source["name"])
        value = _to_float(g, source["name"], source["type"])
        if grid is not None and len(dims) == 4:
            grid = int(grid)
            value = _to_nchw(g, value, layout)
            channels, height, width = (dims[1], dims[2], dims[3]) if layout == "NCHW" else (dims[3], dims[1], dims[2])
            _static([channels, height, width], "dense: input %s" % source["name"])
            if grid < 1 or height < grid or width < grid:
                raise SpecError("dense: grid must lie between 1 and the input's height and width")
            # Windows step by size // grid; the last one reaches to the edge,
            # so that exactly grid x grid windows come out also when the size
            # is no multiple of grid.
            sh, sw = height // grid, width // grid
            kh, kw = height - (grid - 1) * sh, width - (grid - 1) * sw
            value = g.node("AveragePool", [value], kernel_shape=[kh, kw], strides=[sh, sw])
            size = channels * grid * grid
        elif any(not isinstance(d, int) for d in dims[1:]):
            # A free size (a token sequence of any length): the input's mean
            # is its one feature.
            value = g.node("Reshape", [value, g.const("shape", np.array([1, 1, -1], np.int64))])
            value = g.node("GlobalAveragePool", [value])
            size = 1
        else:
            size = int(np.prod(dims[1:])) if len(dims) > 1 else 1
        parts.append(g.node("Reshape", [value, g.const("shape", np.array([1, -1], np.int64))]))
        count += size
    if len(parts) == 1:
        return parts[0], count
    return g.node("Concat", parts, axis=1), count


def _setting(model, out, key, default):
    return out["spec"].get(key, model.get(key, default))


def _dense(g, model, inputs, outputs):
    if not inputs or not outputs:
        raise SpecError("dense: needs inputs and outputs")
    features, count = _features(g, model, inputs)
    for index, out in enumerate(outputs):
        if out["dims"] is None:
            raise SpecError("dense: output %s needs a shape" % out["name"])
        dims = _static(out["dims"], "dense: output %s" % out["name"])
        size = int(np.prod(dims)) if dims else 1
        if count * size > MAX_WEIGHTS:
            raise SpecError("dense: %d x %d weights for output %s; pool the input with \"grid\"" % (count, size, out["name"]))
        kind = _setting(model, out, "weights", "ramp")
        if kind == "ramp":
            weights = np.tile((np.arange(size, dtype=np.float64) + 1.0) / count, (count, 1))
        elif kind == "random":
            seed = int(_setting(model, out, "seed", 0)) + index
            weights = np.random.RandomState(seed).standard_normal((count, size)) / np.sqrt(count)
        else:
            raise SpecError("dense: weights must be ramp or random, got %r" % kind)
        weights = (weights * float(_setting(model, out, "scale", 1.0))).astype(np.float32)
        bias = np.full((size,), float(_setting(model, out, "bias", 0.0)), np.float32)
        value = g.node("MatMul", [features, g.const("weight", weights)])
        value = g.node("Add", [value, g.const("bias", bias)])
        activation = _setting(model, out, "activation", "none")
        if activation not in ACTIVATIONS:
            raise SpecError("dense: activation must be one of %s, got %r" % (", ".join(ACTIVATIONS), activation))
        if activation == "relu":
            value = g.node("Relu", [value])
        elif activation == "sigmoid":
            value = g.node("Sigmoid", [value])
        elif activation == "tanh":
            value = g.node("Tanh", [value])
        elif activation == "softmax":
            value = g.node("Softmax", [value], axis=1)
        elif activation == "l2norm":
            # The sum of squares is spread over all M elements by a matrix of
            # ones, so that the division needs no broadcasting.
            squares = g.node("Mul", [value, value])
            sums = g.node("MatMul", [squares, g.const("ones", np.ones((size, size), np.float32))])
            value = g.node("Div", [value, g.node("Sqrt", [sums])])
        shape = dims if dims else [1]
        value = g.node("Reshape", [value, g.const("shape", np.array(shape, np.int64))])
        _from_float(g, value, out["type"], out["name"])


def _numbers(value, count, what):
    if not isinstance(value, list) or len(value) != count or \
            any(isinstance(v, bool) or not isinstance(v, (int, float)) for v in value):
        raise SpecError("%s must be a list of %d numbers" % (what, count))
    return np.asarray(value, np.float32)


def _pooled(g, model, inputs, outputs):
    if len(inputs) != 1 or not outputs:
        raise SpecError("pooled: needs exactly one input and at least one output")
    source = inputs[0]
    layout = _layout(model)
    if source["dims"] is None or len(source["dims"]) != 4:
        raise SpecError("pooled: the input must have four dimensions")
    channels = source["dims"][1 if layout == "NCHW" else 3]
    if not isinstance(channels, int):
        raise SpecError("pooled: the input's channel count must be fixed")
    mix = _numbers(model.get("mix"), channels, "pooled: mix")
    value = _to_nchw(g, _to_float(g, source["name"], source["type"]), layout)
    value = g.node("Conv", [value, g.const("mix", mix.reshape(1, channels, 1, 1))],
                   kernel_shape=[1, 1])
    pools = {}
    for out in outputs:
        dims = out["dims"]
        if dims is None or len(dims) != 4 or dims[0] != 1 or not isinstance(dims[1], int):
            raise SpecError("pooled: output %s needs the shape [1, channels, height, width]" % out["name"])
        stride = out["spec"].get("stride")
        if isinstance(stride, bool) or not isinstance(stride, int) or stride < 1:
            raise SpecError("pooled: output %s needs a positive integer stride" % out["name"])
        if stride not in pools:
            pools[stride] = g.node("AveragePool", [value], kernel_shape=[stride, stride],
                                   strides=[stride, stride])
        count = dims[1]
        weights = _numbers(out["spec"].get("weights"), count, "pooled: weights of output %s" % out["name"])
        bias = _numbers(out["spec"].get("bias", [0.0] * count), count, "pooled: bias of output %s" % out["name"])
        result = g.node("Conv", [pools[stride], g.const("weight", weights.reshape(count, 1, 1, 1)),
                                 g.const("bias", bias)], kernel_shape=[1, 1])
        _from_float(g, result, out["type"], out["name"])


def _table_values(out):
    """The output's table as a float32 array of the output's rank."""
    dims = _static(out["dims"], "table: output %s" % out["name"])
    values = np.asarray(out["spec"].get("values", []), dtype=np.float32)
    if values.size == 0:
        values = np.zeros([1] * len(dims), np.float32)
    if values.ndim != len(dims) or any(v > d for v, d in zip(values.shape, dims)):
        raise SpecError("table: the values of output %s must be a nested list of rank %d no larger than %r"
                        % (out["name"], len(dims), dims))
    return values


def _table(g, model, inputs, outputs):
    if not inputs or not outputs:
        raise SpecError("table: needs inputs and outputs")
    features, count = _features(g, dict(model, grid=1), inputs)
    zero = g.node("MatMul", [features, g.const("zero", np.zeros((count, 1), np.float32))])
    for out in outputs:
        if out["dims"] is None:
            raise SpecError("table: output %s needs a shape" % out["name"])
        values = _table_values(out)
        size = values.size
        value = g.node("MatMul", [zero, g.const("zeros", np.zeros((1, size), np.float32))])
        value = g.node("Add", [value, g.const("table", values.reshape(size))])
        value = g.node("Reshape", [value, g.const("shape", np.array(values.shape, np.int64))])
        missing = [d - v for v, d in zip(values.shape, out["dims"])]
        if any(missing):
            pads = [0] * len(missing) + missing
            value = g.node("Pad", [value, g.const("pads", np.array(pads, np.int64))], mode="constant")
        _from_float(g, value, out["type"], out["name"])


def _sequence_length(model, inputs, outputs, count):
    if len(inputs) != count or len(outputs) != 1:
        raise SpecError("%s: needs %d inputs and one output" % (model["body"], count))
    for source in inputs:
        if source["dims"] is None:
            raise SpecError("%s: input %s needs a shape" % (model["body"], source["name"]))
        _static(source["dims"], "%s: input %s" % (model["body"], source["name"]))
    length = int(np.prod(inputs[0]["dims"]))
    for source in inputs[1:]:
        if int(np.prod(source["dims"])) != length:
            raise SpecError("%s: every input must have %d elements" % (model["body"], length))
    out = outputs[0]
    if out["dims"] is None or out["type"] != "float32":
        raise SpecError("%s: the output needs a shape and type float32" % model["body"])
    return length, _static(out["dims"], "%s: output %s" % (model["body"], out["name"]))


def _flat(g, source, length):
    value = _to_float(g, source["name"], source["type"])
    return g.node("Reshape", [value, g.const("shape", np.array([1, length], np.int64))])


def _copy_encoder(g, model, inputs, outputs):
    length, dims = _sequence_length(model, inputs, outputs, 2)
    if int(np.prod(dims)) != length:
        raise SpecError("copy_encoder: the output must have %d elements" % length)
    value = g.node("Mul", [_flat(g, inputs[0], length), _flat(g, inputs[1], length)])
    g.node("Reshape", [value, g.const("shape", np.array(dims, np.int64))], output=outputs[0]["name"])


def _copy_decoder(g, model, inputs, outputs):
    length, dims = _sequence_length(model, inputs, outputs, 3)
    if len(dims) != 3 or dims[0] != 1 or dims[1] != length:
        raise SpecError("copy_decoder: the output must be [1, %d, V]" % length)
    vocabulary = dims[2]
    ids, mask, hidden = (_flat(g, source, length) for source in inputs)
    value = g.node("Mul", [hidden, mask])
    value = g.node("Add", [value, g.node("Mul", [ids, g.const("zero", np.zeros((1, length), np.float32))])])
    value = g.node("Reshape", [value, g.const("shape", np.array([length, 1], np.int64))])
    # Rows (h, 1), then (h, 1) . (2 v, -v^2) for every v.
    value = g.node("Gemm", [value, g.const("weight", np.array([[1.0], [0.0]], np.float32)),
                            g.const("bias", np.array([0.0, 1.0], np.float32))], transB=1)
    v = np.arange(vocabulary, dtype=np.float32)
    value = g.node("Gemm", [value, g.const("weight", np.stack([2 * v, -v * v], axis=1)),
                            g.const("bias", np.zeros(vocabulary, np.float32))], transB=1)
    g.node("Reshape", [value, g.const("shape", np.array(dims, np.int64))], output=outputs[0]["name"])


BODIES = {"identity": _identity, "conv": _conv, "dense": _dense, "pooled": _pooled, "table": _table,
          "copy_encoder": _copy_encoder, "copy_decoder": _copy_decoder}


def build_model(model):
    """An onnx.ModelProto for one model description."""
    if not isinstance(model, dict):
        raise SpecError("a model must be a JSON object")
    body = model.get("body")
    if body not in BODIES:
        raise SpecError("body must be one of %s, got %r" % (", ".join(BODIES), body))
    inputs = [_tensor(entry, "input") for entry in model.get("inputs", [])]
    outputs = [_tensor(entry, "output") for entry in model.get("outputs", [])]
    if not outputs:
        raise SpecError("a model needs at least one output")
    names = [t["name"] for t in inputs + outputs]
    if len(set(names)) != len(names):
        raise SpecError("input and output names must be unique: %r" % names)
    g = GraphBuilder()
    BODIES[body](g, model, inputs, outputs)
    graph_inputs = [helper.make_tensor_value_info(t["name"], TYPES[t["type"]], t["dims"]) for t in inputs]
    if model.get("initializers_as_inputs", False):
        # As older exporters wrote them: the weights listed among the inputs.
        graph_inputs += [helper.make_tensor_value_info(t.name, t.data_type, list(t.dims))
                         for t in g.initializers]
    graph = helper.make_graph(
        g.nodes,
        model.get("graph_name", "qor_test_model"),
        graph_inputs,
        [helper.make_tensor_value_info(t["name"], TYPES[t["type"]], t["dims"]) for t in outputs],
        initializer=g.initializers,
    )
    proto = helper.make_model(graph, producer_name="make_test_models",
                              opset_imports=[helper.make_opsetid("", OPSET)])
    proto.ir_version = IR_VERSION
    untrained = [t["name"] for t in outputs if t["spec"].get("untrained", False)]
    if untrained:
        helper.set_model_props(proto, {UNTRAINED_OUTPUTS_KEY: ",".join(untrained)})
    # The checker insists on shapes for the graph's inputs and outputs; a
    # model that leaves one out on purpose is written unchecked.
    if all(t["dims"] is not None for t in inputs + outputs):
        onnx.checker.check_model(proto)
    return proto


def write_model(model, path):
    proto = build_model(model)
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    temporary = "%s.tmp-%d" % (path, os.getpid())
    with open(temporary, "wb") as stream:
        stream.write(proto.SerializeToString())
    os.replace(temporary, path)


def _resolve_likes(models):
    """Gives every tensor with "like" the type and shape of the one it names."""
    models = [model for model in models if isinstance(model, dict)]
    tensors = {}
    for model in models:
        for entry in model.get("inputs", []) + model.get("outputs", []):
            if isinstance(entry, dict) and "name" in entry:
                tensors["%s:%s" % (model.get("file"), entry["name"])] = entry
    for model in models:
        for entry in model.get("inputs", []) + model.get("outputs", []):
            if not isinstance(entry, dict) or "like" not in entry:
                continue
            source = tensors.get(entry["like"])
            if source is None or "like" in source or "shape" not in source:
                raise SpecError("%s: \"like\": no tensor with a shape named %r" % (model.get("file"), entry["like"]))
            entry["type"] = source.get("type", "float32")
            entry["shape"] = list(source["shape"])


def _models_of(document):
    if isinstance(document, dict) and "models" in document:
        document = document["models"]
    return document if isinstance(document, list) else [document]


def _parse_tensor_argument(text):
    parts = text.split(":")
    if len(parts) != 3 or not parts[0]:
        raise SpecError("expected NAME:TYPE:DIMS (for example image:float32:1x224x224x3), got %r" % text)
    name, type_name, dims = parts
    shape = []
    for dim in dims.split("x") if dims else []:
        shape.append(int(dim) if dim.isdigit() else dim)
    return {"name": name, "type": type_name or "float32", "shape": shape}


def _parse_option(text):
    key, separator, value = text.partition("=")
    if not separator or not key:
        raise SpecError("expected KEY=VALUE, got %r" % text)
    try:
        return key, json.loads(value)
    except ValueError:
        return key, value


def main(argv):
    parser = argparse.ArgumentParser(description="Write tiny ONNX test models (see the module documentation).")
    parser.add_argument("--spec", help="JSON file describing one model or a list of models")
    parser.add_argument("--out-dir", help="folder for the models of --spec")
    parser.add_argument("--file", help="path of the single model to write")
    parser.add_argument("--body", choices=sorted(BODIES), help="body of the single model")
    parser.add_argument("--input", action="append", default=[], help="NAME:TYPE:DIMS of an input")
    parser.add_argument("--output", action="append", default=[], help="NAME:TYPE:DIMS of an output")
    parser.add_argument("--option", action="append", default=[], help="KEY=VALUE model setting")
    args = parser.parse_args(argv)
    try:
        if args.spec:
            if not args.out_dir or args.file:
                raise SpecError("--spec needs --out-dir and no --file")
            with open(args.spec, encoding="utf-8") as stream:
                document = json.load(stream)
            models = _models_of(document)
            _resolve_likes(models)
            for model in models:
                if not isinstance(model, dict) or not isinstance(model.get("file"), str) or not model["file"]:
                    raise SpecError("every model of a spec file needs a \"file\"")
                try:
                    write_model(model, os.path.join(args.out_dir, model["file"]))
                except SpecError as error:
                    raise SpecError("%s: %s" % (model["file"], error)) from None
        elif args.file:
            model = {"body": args.body,
                     "inputs": [_parse_tensor_argument(t) for t in args.input],
                     "outputs": [_parse_tensor_argument(t) for t in args.output]}
            model.update(dict(_parse_option(o) for o in args.option))
            write_model(model, args.file)
        else:
            raise SpecError("give --spec and --out-dir, or --file")
    except (SpecError, onnx.checker.ValidationError, OSError, ValueError) as error:
        print("make_test_models: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
