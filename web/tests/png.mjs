// Reads the PNG screenshots Chromium takes (8-bit RGB or RGBA, not interlaced) into RGBA pixels,
// and measures regions of them: enough to tell a drawn frame from an empty one.
import { inflateSync } from 'node:zlib';

export function decodePng(buffer) {
  const signature = '89504e470d0a1a0a';
  if (buffer.subarray(0, 8).toString('hex') !== signature) throw new Error('not a PNG');
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at < buffer.length; ) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('ascii', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      channels = { 2: 3, 6: 4 }[colour];
      if (depth !== 8 || !channels || interlace !== 0) throw new Error(`PNG of depth ${depth}, colour type ${colour}: not read here`);
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = new Uint8Array(width * height * 4);
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = new Uint8Array(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? row[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = (line[i] + predictor) & 255;
    }
    for (let x = 0; x < width; x++) {
      const o = (y * width + x) * 4;
      pixels[o] = row[x * channels];
      pixels[o + 1] = row[x * channels + 1];
      pixels[o + 2] = row[x * channels + 2];
      pixels[o + 3] = channels === 4 ? row[x * channels + 3] : 255;
    }
    previous = row;
  }
  return { width, height, pixels };
}

// Mean colour and the number of distinct colours (quantised to 5 bits a channel) in a rectangle
// of image pixels, clipped to the image.
export function regionStats(image, x, y, w, h) {
  const x0 = Math.max(0, Math.floor(x)), y0 = Math.max(0, Math.floor(y));
  const x1 = Math.min(image.width, Math.ceil(x + w)), y1 = Math.min(image.height, Math.ceil(y + h));
  const sum = [0, 0, 0];
  const colours = new Set();
  let count = 0;
  for (let py = y0; py < y1; py++)
    for (let px = x0; px < x1; px++) {
      const o = (py * image.width + px) * 4;
      const [r, g, b] = [image.pixels[o], image.pixels[o + 1], image.pixels[o + 2]];
      sum[0] += r, sum[1] += g, sum[2] += b;
      colours.add(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
      count++;
    }
  return { mean: sum.map((s) => (count ? s / count : 0)), colours: colours.size, pixels: count };
}

// The share of a rectangle's pixels farther than `threshold` from `colour`.
export function shareUnlike(image, x, y, w, h, colour, threshold) {
  const x0 = Math.max(0, Math.floor(x)), y0 = Math.max(0, Math.floor(y));
  const x1 = Math.min(image.width, Math.ceil(x + w)), y1 = Math.min(image.height, Math.ceil(y + h));
  let unlike = 0;
  for (let py = y0; py < y1; py++)
    for (let px = x0; px < x1; px++) {
      const o = (py * image.width + px) * 4;
      if (colourDistance([image.pixels[o], image.pixels[o + 1], image.pixels[o + 2]], colour) > threshold) unlike++;
    }
  return unlike / Math.max(1, (x1 - x0) * (y1 - y0));
}

export function colourDistance(a, b) {
  return Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}
