// Runs the packages' own networks on given inputs with the TensorFlow.js that
// face-api's browser bundle carries (its CPU back end), so that the converted
// networks can be compared with the originals.
//
//   node reference.mjs JOB.json
//
// The job names the unpacked face-api package ("faceApi"), the unpacked
// human-models package ("humanModels") and a list of runs; each run reads a
// float32 NHWC picture from "input" (with its "shape") and writes the
// network's outputs, as float32 files, to "output" + "." + index.
import fs from 'node:fs';
import path from 'node:path';

// The bundle's Node platform is left out; these two names are all it looks for.
globalThis.window = globalThis;
globalThis.document = {};

const job = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const faceapi = await import(path.resolve(job.faceApi, 'dist/face-api.esm.js'));
const tf = faceapi.tf;
await tf.setBackend('cpu');
await tf.ready();

function weightMap(manifestPath) {
  const folder = path.dirname(manifestPath);
  const groups = JSON.parse(fs.readFileSync(manifestPath, 'utf8'));
  const list = Array.isArray(groups) ? groups : groups.weightsManifest;
  const specs = [];
  const buffers = [];
  for (const group of list) {
    specs.push(...group.weights);
    for (const file of group.paths) buffers.push(fs.readFileSync(path.join(folder, file)));
  }
  const joined = Buffer.concat(buffers);
  return tf.io.decodeWeights(joined.buffer.slice(joined.byteOffset, joined.byteOffset + joined.length), specs);
}

async function loadGraph(modelPath) {
  const document = JSON.parse(fs.readFileSync(modelPath, 'utf8'));
  const folder = path.dirname(modelPath);
  const buffers = [];
  for (const group of document.weightsManifest) {
    for (const file of group.paths) buffers.push(fs.readFileSync(path.join(folder, file)));
  }
  const joined = Buffer.concat(buffers);
  const handler = tf.io.fromMemory({
    modelTopology: document.modelTopology,
    weightSpecs: document.weightsManifest.flatMap((g) => g.weights),
    weightData: joined.buffer.slice(joined.byteOffset, joined.byteOffset + joined.length),
    format: document.format,
    generatedBy: document.generatedBy,
    convertedBy: document.convertedBy,
    signature: document.signature,
  });
  return tf.loadGraphModel(handler);
}

function readInput(run) {
  const bytes = fs.readFileSync(run.input);
  const values = new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
  return tf.tensor(values, run.shape, 'float32');
}

async function writeOutputs(run, tensors) {
  for (let i = 0; i < tensors.length; i++) {
    const data = await tensors[i].data();
    fs.writeFileSync(`${run.output}.${i}`, Buffer.from(new Float32Array(data).buffer));
  }
}

const nets = {};
for (const run of job.runs) {
  const input = readInput(run);
  let outputs;
  if (run.net === 'ssd') {
    if (!nets.ssd) {
      nets.ssd = new faceapi.SsdMobilenetv1();
      nets.ssd.loadFromWeightMap(weightMap(path.join(job.faceApi, 'model/ssd_mobilenetv1_model-weights_manifest.json')));
    }
    const result = nets.ssd.forwardInput(await faceapi.toNetInput(input));
    outputs = [result.boxes[0], result.scores[0]];
  } else if (run.net === 'recognition') {
    if (!nets.recognition) {
      nets.recognition = new faceapi.FaceRecognitionNet();
      nets.recognition.loadFromWeightMap(weightMap(path.join(job.faceApi, 'model/face_recognition_model-weights_manifest.json')));
    }
    outputs = [nets.recognition.forwardInput(await faceapi.toNetInput(input))];
  } else {
    if (!nets[run.net]) nets[run.net] = await loadGraph(path.join(job.humanModels, 'models', run.net + '.json'));
    const names = run.outputs;
    const result = nets[run.net].execute(input, names);
    outputs = Array.isArray(result) ? result : [result];
  }
  await writeOutputs(run, outputs);
}
