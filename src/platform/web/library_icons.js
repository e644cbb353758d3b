// The icon program's JavaScript side (icons.cpp, run under node): writes a
// picture as a PNG file, compressed with node's zlib.
mergeInto(LibraryManager.library, {
  // Writes `size` x `size` pixels 0xAARRGGBB at `argb` to the file named at
  // `path`. Returns 0, or -1 with the reason on standard error.
  zarn_write_png: function (path, argb, size) {
    var fs = require('fs');
    var zlib = require('zlib');
    var file = UTF8ToString(path);
    var rows = Buffer.alloc(size * (1 + 4 * size));
    for (var y = 0, o = 0; y < size; y++) {
      rows[o++] = 0; // no filter
      for (var x = 0; x < size; x++) {
        var v = HEAPU32[(argb >> 2) + y * size + x];
        rows[o++] = (v >>> 16) & 255;
        rows[o++] = (v >>> 8) & 255;
        rows[o++] = v & 255;
        rows[o++] = v >>> 24;
      }
    }
    var crcTable = [];
    for (var n = 0; n < 256; n++) {
      var c = n;
      for (var k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
    function chunk(type, data) {
      var body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
      var crc = 0xffffffff;
      for (var i = 0; i < body.length; i++)
        crc = crcTable[(crc ^ body[i]) & 255] ^ (crc >>> 8);
      var head = Buffer.alloc(4);
      head.writeUInt32BE(data.length);
      var tail = Buffer.alloc(4);
      tail.writeUInt32BE((crc ^ 0xffffffff) >>> 0);
      return Buffer.concat([head, body, tail]);
    }
    var header = Buffer.alloc(13);
    header.writeUInt32BE(size, 0);
    header.writeUInt32BE(size, 4);
    header[8] = 8; // bits a channel
    header[9] = 6; // RGBA
    try {
      fs.writeFileSync(file, Buffer.concat([
        Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
        chunk('IHDR', header),
        chunk('IDAT', zlib.deflateSync(rows, { level: 9 })),
        chunk('IEND', Buffer.alloc(0)),
      ]));
    } catch (e) {
      process.stderr.write('zarn_web_icons: ' + file + ': ' + e.message + '\n');
      return -1;
    }
    return 0;
  },
});
