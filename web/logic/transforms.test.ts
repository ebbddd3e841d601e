import { describe, expect, test } from "vitest";
import { transformCases } from "./transforms.cases";
import { textTransforms } from "./transforms";

describe("text transforms", () => {
  test.each(transformCases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    expect(c.actual()).toEqual(c.expected());
  });

  test("the catalogue lists 15 transforms with their labels", () => {
    expect(textTransforms.map((t) => `${t.id}:${t.label}:${t.group}`)).toEqual([
      "uppercase:UPPERCASE:case", "lowercase:lowercase:case", "titlecase:Title Case:case",
      "camelcase:camelCase:case", "snakecase:snake_case:case", "kebabcase:kebab-case:case",
      "trim_clean:Trim & Clean Spaces:lines", "dedupe_lines:Remove Duplicate Lines:lines",
      "sort_lines:Sort Lines A \u2192 Z:lines", "json_pretty:Pretty-Print JSON:dev", "json_minify:Minify JSON:dev",
      "url_encode:URL Encode:dev", "url_decode:URL Decode:dev", "base64_encode:Base64 Encode:dev",
      "base64_decode:Base64 Decode:dev",
    ]);
  });
});
