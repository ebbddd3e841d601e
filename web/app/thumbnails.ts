// Small pictures for the cards: a full picture scaled to fit within 96 x 72
// pixels (twice the card's thumbnail box) and encoded as JPEG on a canvas.

export const thumbnailWidth = 96;
export const thumbnailHeight = 72;
/** A picture whose data URL is at most this long is its own thumbnail. */
export const smallPictureChars = 6_000;

function load(dataUrl: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("the picture cannot be decoded"));
    image.src = dataUrl;
  });
}

/** The thumbnail's data URL, or null where the picture cannot be drawn. */
export async function makeThumbnail(dataUrl: string): Promise<string | null> {
  if (dataUrl.length <= smallPictureChars) return dataUrl;
  try {
    const image = await load(dataUrl);
    const width = image.naturalWidth;
    const height = image.naturalHeight;
    if (!width || !height) return null;
    const scale = Math.min(1, thumbnailWidth / width, thumbnailHeight / height);
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.round(width * scale));
    canvas.height = Math.max(1, Math.round(height * scale));
    const context = canvas.getContext("2d");
    if (!context) return null;
    // JPEG has no transparency: transparent parts show as white.
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.imageSmoothingQuality = "high";
    context.drawImage(image, 0, 0, canvas.width, canvas.height);
    const thumbnail = canvas.toDataURL("image/jpeg", 0.72);
    // Release the decoded picture at once.
    image.src = "";
    canvas.width = canvas.height = 0;
    return thumbnail.startsWith("data:image/") ? thumbnail : null;
  } catch {
    return null;
  }
}
