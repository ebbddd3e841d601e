// Origins of the product's web service.

import { buildSettings } from "../logic/buildSettings";

/** The product server origin, fixed at build time. */
export const productServerOrigin: string = buildSettings.productServerOrigin;

/**
 * Trims the value and strips every trailing "/"; an empty result is the
 * product server origin, an http or https address (any letter case) stays as
 * it is, and anything else is taken as a host name served over https.
 */
export function normalizeOrigin(value: string | null | undefined): string {
  const trimmed = (value ?? "").trim().replace(/\/+$/, "");
  if (!trimmed) return productServerOrigin;
  if (/^https?:\/\//i.test(trimmed)) return trimmed;
  return `https://${trimmed}`;
}

/**
 * The origins a sign-in tries, in order: the configured one (unless it is
 * empty or names localhost), then the product server; each only once.
 */
export function candidateOrigins(configured: string | null | undefined): string[] {
  const origins: string[] = [];
  const value = (configured ?? "").trim();
  if (value && !value.includes("localhost")) origins.push(normalizeOrigin(value));
  if (!origins.includes(productServerOrigin)) origins.push(productServerOrigin);
  return origins;
}
