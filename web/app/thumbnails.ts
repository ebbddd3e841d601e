// Small pictures for the cards: a full picture scaled to fit the card's
// thumbnail box (48 x 38 CSS pixels) at the display's pixel density, at most
// twice, and encoded as JPEG on a canvas. Every pixel more costs memory in
// each card that shows it.

import { dataUrlBytes } from "./imageStore";

export const thumbnailWidth = 48;
export const thumbnailHeight = 38;
/** A picture whose data URL is at most this long is its own thumbnail. */
export const smallPictureChars = 6_000;

async function decode(dataUrl: string): Promise<{ source: CanvasImageSource; width: number; height: number; close(): void }> {
  // From the bytes, not through an <img>: an image element's decoded pixels
  // stay in the engine's memory cache long after it is gone.
  if (typeof createImageBitmap === "function") {
    const bitmap = await createImageBitmap(new Blob([dataUrlBytes(dataUrl)], { type: "image/png" }));
    return { source: bitmap, width: bitmap.width, height: bitmap.height, close: () => bitmap.close() };
  }
  const image = new Image();
  await new Promise<void>((resolve, reject) => {
    image.onload = () => resolve();
    image.onerror = () => reject(new Error("the picture cannot be decoded"));
    image.src = dataUrl;
  });
  return { source: image, width: image.naturalWidth, height: image.naturalHeight, close: () => void (image.src = "") };
}

/** The thumbnail's data URL, or null where the picture cannot be drawn. */
export async function makeThumbnail(dataUrl: string): Promise<string | null> {
  if (dataUrl.length <= smallPictureChars) return dataUrl;
  try {
    const picture = await decode(dataUrl);
    try {
      const { width, height } = picture;
      if (!width || !height) return null;
      const density = Math.min(2, Math.max(1, (typeof devicePixelRatio === "number" && devicePixelRatio) || 1));
      const scale = Math.min(1, (thumbnailWidth * density) / width, (thumbnailHeight * density) / height);
      const canvas = document.createElement("canvas");
      canvas.width = Math.max(1, Math.round(width * scale));
      canvas.height = Math.max(1, Math.round(height * scale));
      const context = canvas.getContext("2d");
      if (!context) return null;
      // JPEG has no transparency: transparent parts show as white.
      context.fillStyle = "#ffffff";
      context.fillRect(0, 0, canvas.width, canvas.height);
      context.imageSmoothingQuality = "high";
      context.drawImage(picture.source, 0, 0, canvas.width, canvas.height);
      const thumbnail = canvas.toDataURL("image/jpeg", 0.72);
      canvas.width = canvas.height = 0;
      return thumbnail.startsWith("data:image/") ? thumbnail : null;
    } finally {
      picture.close();
    }
  } catch {
    return null;
  }
}
