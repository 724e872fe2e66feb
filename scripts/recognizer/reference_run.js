// Runs an ONNX model in onnxruntime-node on raw float tensors, as the
// reference the OpenCV conversion is checked against. Never used at run time.
// Usage: node reference_run.js <node_modules folder> <model.onnx> <manifest.json>
// The manifest lists {"input": file, "shape": [...], "output": file}; each
// input is raw little-endian float32, each output is written the same way
// with its shape in <output>.shape.
'use strict';
const fs = require('fs');
const path = require('path');

async function main() {
  const [modules, modelPath, manifestPath] = process.argv.slice(2);
  const ort = require(path.join(modules, 'onnxruntime-node'));
  const session = await ort.InferenceSession.create(modelPath, {
    intraOpNumThreads: 1,
    graphOptimizationLevel: process.env.ORT_LEVEL || 'disabled',
  });
  const inputName = session.inputNames[0];
  const outputName = session.outputNames[0];
  const manifest = JSON.parse(fs.readFileSync(manifestPath, 'utf8'));
  const timings = [];
  for (const item of manifest) {
    const bytes = fs.readFileSync(item.input);
    const data = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);
    const feeds = {[inputName]: new ort.Tensor('float32', data, item.shape)};
    const start = process.hrtime.bigint();
    const result = await session.run(feeds, [outputName]);
    timings.push(Number(process.hrtime.bigint() - start) / 1e9);
    const out = result[outputName];
    fs.writeFileSync(item.output, Buffer.from(out.data.buffer, out.data.byteOffset, out.data.byteLength));
    fs.writeFileSync(item.output + '.shape', JSON.stringify(out.dims));
  }
  process.stdout.write(JSON.stringify({seconds: timings}) + '\n');
}

main().catch((e) => {
  process.stderr.write(String(e && e.stack ? e.stack : e) + '\n');
  process.exit(1);
});
