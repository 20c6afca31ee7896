// Reads the PNG files the game writes (8-bit RGB or RGBA, not interlaced) and
// compares pictures: enough for the shots, no library needed.
'use strict';
const zlib = require('node:zlib');

function decode(buffer) {
  if (buffer.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG file');
  let offset = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('latin1', offset + 4, offset + 8);
    const chunk = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = chunk.readUInt32BE(0);
      height = chunk.readUInt32BE(4);
      const depth = chunk[8], colour = chunk[9], interlace = chunk[12];
      if (depth !== 8 || interlace !== 0 || (colour !== 2 && colour !== 6)) throw new Error('unsupported PNG form');
      channels = colour === 2 ? 3 : 4;
    } else if (type === 'IDAT') {
      data.push(chunk);
    } else if (type === 'IEND') {
      break;
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = previous[i], c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = (row[i] + add) & 0xff;
    }
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 3; ++k) pixels[(y * width + x) * 3 + k] = row[x * channels + k];
    previous = row;
  }
  return { width, height, pixels };
}

// The picture scaled down by a whole factor, each pixel the mean of its block.
function shrink(picture, factor) {
  const width = Math.floor(picture.width / factor), height = Math.floor(picture.height / factor);
  const pixels = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 3; ++k) {
        let sum = 0;
        for (let dy = 0; dy < factor; ++dy)
          for (let dx = 0; dx < factor; ++dx)
            sum += picture.pixels[((y * factor + dy) * picture.width + x * factor + dx) * 3 + k];
        pixels[(y * width + x) * 3 + k] = Math.round(sum / (factor * factor));
      }
  return { width, height, pixels };
}

// Root mean square of the channel differences, as a fraction of full scale.
function rmse(a, b) {
  if (a.width !== b.width || a.height !== b.height)
    throw new Error(`sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`);
  let sum = 0;
  for (let i = 0; i < a.pixels.length; ++i) {
    const d = a.pixels[i] - b.pixels[i];
    sum += d * d;
  }
  return Math.sqrt(sum / a.pixels.length) / 255;
}

module.exports = { decode, shrink, rmse };

// The RMSE of a to b where each pixel may match any pixel of the other within
// reach pixels (both ways): blind to edges placed a pixel apart by two
// rasterisers, not to anything drawn differently.
function nearRmse(a, b, reach = 1) {
  if (a.width !== b.width || a.height !== b.height)
    throw new Error(`sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`);
  const { width, height } = a;
  const oneWay = (p, q) => {
    let sum = 0;
    for (let y = 0; y < height; ++y)
      for (let x = 0; x < width; ++x) {
        const i = (y * width + x) * 3;
        let best = Infinity;
        for (let dy = -reach; dy <= reach && best > 0; ++dy)
          for (let dx = -reach; dx <= reach && best > 0; ++dx) {
            const yy = y + dy, xx = x + dx;
            if (yy < 0 || xx < 0 || yy >= height || xx >= width) continue;
            const j = (yy * width + xx) * 3;
            let d = 0;
            for (let k = 0; k < 3; ++k) d += (p.pixels[i + k] - q.pixels[j + k]) ** 2;
            if (d < best) best = d;
          }
        sum += best / 3;
      }
    return Math.sqrt(sum / (width * height)) / 255;
  };
  return Math.max(oneWay(a, b), oneWay(b, a));
}

module.exports.nearRmse = nearRmse;
