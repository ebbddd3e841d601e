// Secret screening: a catalogue of detectors for private keys, provider keys
// and tokens, secret assignments and personal data, a scanner that reports
// every finding, the capture-time verdict, and the masked display form.
import { buildSettings } from "./buildSettings";

export type SecretCategory = "private_key" | "jwt" | "api_key" | "pii";
/** The kinds under which the vault files a secret; no detector produces "password". */
export type SecretKind = "api_key" | "token" | "ssh_key" | "password" | "env" | "note";

export const secretKinds: readonly SecretKind[] = ["api_key", "token", "ssh_key", "password", "env", "note"];

export function isSecretKind(kind: unknown): kind is SecretKind {
  return typeof kind === "string" && (secretKinds as readonly string[]).includes(kind);
}
export type SensitivityReason = "credit_card" | "ssn" | "private_key" | "jwt" | "api_token";

export interface SecretDetector {
  id: string;
  provider: string;
  label: string;
  category: SecretCategory;
  kind: SecretKind;
  pattern: RegExp;
}

export interface SecretFinding {
  id: string;
  provider: string;
  label: string;
  category: SecretCategory;
  kind: SecretKind;
  match: string;
  masked: string;
  start: number;
  end: number;
}

export interface SecretScanResult {
  detected: boolean;
  findings: SecretFinding[];
  primary: SecretFinding | null;
}

export interface SecretScanOptions {
  includeApiKeys?: boolean;
  includePrivateKeys?: boolean;
  includePii?: boolean;
  ignoreRuleIds?: readonly string[];
  customRules?: readonly SecretDetector[];
}

export type SensitivityVerdict =
  | { isSensitive: false }
  | {
      isSensitive: true;
      reason: SensitivityReason;
      label: string;
      provider: string;
      kind: SecretKind;
      masked: string;
    };

export interface MaskOptions {
  maskChar?: string | null;
  prefixVisible?: number | null;
  suffixVisible?: number | null;
}

export const cardNumberPattern = /\b(?:\d[ -]*?){13,19}\b/g;
export const ssnPattern = /\b(?!000|666|9\d{2})(\d{3})-(?!00)(\d{2})-(?!0000)(\d{4})\b/g;

const cardDetector = {
  id: "credit_card",
  provider: "Payment Card",
  label: "Credit Card Number",
  category: "pii",
  kind: "note",
} as const;

const ssnDetector = {
  id: "us_ssn",
  provider: "PII",
  label: "Social Security Number",
  category: "pii",
  kind: "note",
} as const;

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\/-]/g, "\\$&");
}

function rule(
  id: string,
  provider: string,
  label: string,
  category: SecretCategory,
  kind: SecretKind,
  pattern: RegExp,
): SecretDetector {
  return { id, provider, label, category, kind, pattern };
}

// The armour header also accepts the OpenPGP form, whose header ends in
// "PRIVATE KEY BLOCK-----"; without the optional " BLOCK" such keys would pass.
const privateKeyPattern =
  /-----BEGIN\s+(?:RSA|EC|DSA|OPENSSH|PGP|ENCRYPTED)?\s*PRIVATE KEY(?: BLOCK)?-----[\s\S]{0,8000}/i;

const liveKeyPattern = new RegExp(
  `\\b${escapeRegExp(buildSettings.liveKeyPrefix)}[A-Za-z0-9_-]{24,}\\b`,
);

export const secretDetectors: readonly SecretDetector[] = [
  rule("pem_private_key", "PEM", "Private Key", "private_key", "ssh_key", privateKeyPattern),
  rule(
    "jwt_token", "JWT", "JWT Token", "jwt", "token",
    /\beyJ[A-Za-z0-9_-]{8,}\.eyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{10,}\b/,
  ),
  rule("stripe_live_key", "Stripe", "Stripe Live Key", "api_key", "api_key", /\b(?:sk_live_|rk_live_)[A-Za-z0-9]{20,}\b/),
  rule("stripe_test_key", "Stripe", "Stripe Test Secret Key", "api_key", "api_key", /\b(?:sk_test_|rk_test_)[A-Za-z0-9]{20,}\b/),
  rule("stripe_webhook_secret", "Stripe", "Stripe Webhook Secret", "api_key", "token", /\bwhsec_[A-Za-z0-9]{20,}\b/),
  rule("npm_access_token", "npm", "npm Access Token", "api_key", "token", /\bnpm_[A-Za-z0-9]{30,}\b/),
  rule("pypi_token", "PyPI", "PyPI API Token", "api_key", "token", /\bpypi-AgEIcHlwaS5vcmc[A-Za-z0-9_-]{40,}\b/),
  rule("cloudflare_api_token", "Cloudflare", "Cloudflare API Token", "api_key", "api_key", /\b(?:cfat_|cfut_)[A-Za-z0-9_-]{32,}\b/),
  rule("supabase_secret_key", "Supabase", "Supabase Secret Key", "api_key", "api_key", /\bsb_secret_[A-Za-z0-9_-]{20,}\b/),
  rule("supabase_pat", "Supabase", "Supabase Access Token", "api_key", "token", /\bsbp_[a-f0-9]{40}\b/),
  rule("aws_access_key", "AWS", "AWS Access Key", "api_key", "api_key", /\b(?:AKIA|ASIA)[A-Z0-9]{16}\b/),
  rule("google_api_key", "Google", "Google / Gemini API Key", "api_key", "api_key", /\bAIza[A-Za-z0-9_-]{35}\b/),
  rule("digitalocean_token", "DigitalOcean", "DigitalOcean Token", "api_key", "token", /\b(?:doo_v1_|dop_v1_|dor_v1_)[a-f0-9]{64}\b/),
  rule("vercel_token", "Vercel", "Vercel Token", "api_key", "token", /\bvcp_[A-Za-z0-9]{24,}\b/),
  rule("planetscale_token", "PlanetScale", "PlanetScale Token", "api_key", "token", /\b(?:pscale_tkn_|pscale_pw_)[A-Za-z0-9_.-]{32,}\b/),
  rule("hashicorp_vault_token", "HashiCorp Vault", "Vault Token", "api_key", "token", /\bhvs\.[A-Za-z0-9_-]{24,}\b/),
  rule("anthropic_api_key", "Anthropic", "Anthropic API Key", "api_key", "api_key", /\bsk-ant-[A-Za-z0-9_-]{24,}\b/),
  rule("openai_api_key", "OpenAI", "OpenAI API Key", "api_key", "api_key", /\bsk-(?:proj-|svcacct-)?[A-Za-z0-9_-]{32,}\b/),
  rule("huggingface_token", "Hugging Face", "Hugging Face Token", "api_key", "token", /\bhf_[A-Za-z0-9]{30,}\b/),
  rule("groq_api_key", "Groq", "Groq API Key", "api_key", "api_key", /\bgsk_[A-Za-z0-9]{40,}\b/),
  rule("replicate_token", "Replicate", "Replicate API Token", "api_key", "token", /\br8_[A-Za-z0-9]{30,}\b/),
  rule("perplexity_api_key", "Perplexity", "Perplexity API Key", "api_key", "api_key", /\bpplx-[A-Za-z0-9]{32,}\b/),
  rule("github_token", "GitHub", "GitHub Token", "api_key", "api_key", /\b(?:ghp|gho|ghu|ghs|ghr)_[A-Za-z0-9]{36}\b/),
  rule("github_fine_grained_pat", "GitHub", "GitHub Fine-Grained Token", "api_key", "api_key", /\bgithub_pat_[A-Za-z0-9_]{22,}\b/),
  rule("gitlab_pat", "GitLab", "GitLab Personal Access Token", "api_key", "token", /\bglpat-[A-Za-z0-9_-]{20,}\b/),
  rule("linear_api_key", "Linear", "Linear API Key", "api_key", "api_key", /\blin_api_[A-Za-z0-9]{30,}\b/),
  rule("posthog_api_key", "PostHog", "PostHog Personal API Key", "api_key", "api_key", /\bphx_[A-Za-z0-9]{32,}\b/),
  rule("quillane_api_key", "Quillane", "Quillane API Key", "api_key", "api_key", liveKeyPattern),
  rule("slack_token", "Slack", "Slack Token", "api_key", "token", /\bxox[baprs]-[A-Za-z0-9-]{10,64}\b/),
  rule("resend_api_key", "Resend", "Resend API Key", "api_key", "api_key", /\bre_[A-Za-z0-9_]{24,}\b/),
  rule("sendgrid_api_key", "SendGrid", "SendGrid API Key", "api_key", "api_key", /\bSG\.[A-Za-z0-9_-]{16,}\.[A-Za-z0-9_-]{16,}\b/),
  rule("twilio_api_key", "Twilio", "Twilio API Key", "api_key", "api_key", /\bSK[0-9a-fA-F]{32}\b/),
  rule("shopify_token", "Shopify", "Shopify Access Token", "api_key", "token", /\b(?:shpat_|shpca_|shppa_)[0-9a-fA-F]{32}\b/),
  rule("mailgun_api_key", "Mailgun", "Mailgun API Key", "api_key", "api_key", /\bkey-[A-Za-z0-9]{32}\b/),
  rule("bearer_token", "HTTP Auth", "Bearer Token", "api_key", "token", /\bbearer\s+[a-zA-Z0-9_\-.]{32,}\b/i),
  rule(
    "env_secret_assignment", "Environment", ".env Secret", "api_key", "env",
    /\b[A-Z0-9_]*(?:API_KEY|SECRET_KEY|ACCESS_TOKEN|PRIVATE_KEY|AUTH_TOKEN|WEBHOOK_SECRET)\s*=\s*['"]?[A-Za-z0-9_\-./+=]{16,}['"]?/,
  ),
];

function globalCopy(pattern: RegExp): RegExp {
  return new RegExp(pattern.source, pattern.flags.includes("g") ? pattern.flags : pattern.flags + "g");
}

// The catalogue's patterns are fixed, so their global copies are made once;
// every scan starts each of them again from the start of the text.
const catalogueGlobals = new Map<SecretDetector, RegExp>(
  secretDetectors.map((detector) => [detector, globalCopy(detector.pattern)]),
);

/** True when the decimal digits of the text (12 to 19 of them) pass the Luhn check. */
export function passesLuhn(value: string): boolean {
  const digits = String(value).replace(/\D/g, "");
  if (digits.length < 12 || digits.length > 19) return false;
  let sum = 0;
  for (let i = digits.length - 1, second = false; i >= 0; i--, second = !second) {
    let digit = digits.charCodeAt(i) - 48;
    if (second) {
      digit *= 2;
      if (digit > 9) digit -= 9;
    }
    sum += digit;
  }
  return sum % 10 === 0;
}

/**
 * The display form of a secret: a few leading and trailing characters around
 * at most 8 mask characters, so a long secret's length is not revealed.
 * Values of 8 characters or fewer are hidden completely.
 */
export function maskSecret(value: string | null | undefined, options?: MaskOptions | null): string {
  const v = typeof value === "string" ? value.trim() : "";
  const maskChar = options?.maskChar ?? "\u2022";
  const prefixVisible = options?.prefixVisible ?? 6;
  const suffixVisible = options?.suffixVisible ?? 4;
  const n = v.length;
  if (n === 0) return "";
  if (n <= 8) return maskChar.repeat(Math.max(4, n));
  const p = Math.min(prefixVisible, Math.floor(n / 3));
  const s = Math.min(suffixVisible, Math.floor(n / 4));
  const k = Math.min(8, Math.max(4, n - p - s));
  return v.slice(0, p) + maskChar.repeat(k) + (s > 0 ? v.slice(n - s) : "");
}

type DetectorFields = Pick<SecretDetector, "id" | "provider" | "label" | "category" | "kind">;

class FindingList {
  readonly items: SecretFinding[] = [];

  // A candidate is dropped when a finding with the same span, or one that
  // covers it, is already present. Earlier findings are never removed.
  offer(detector: DetectorFields, match: string, start: number, masked: string): void {
    const end = start + match.length;
    for (const existing of this.items) {
      if (existing.start <= start && existing.end >= end) return;
    }
    const { id, provider, label, category, kind } = detector;
    this.items.push({ id, provider, label, category, kind, match, masked, start, end });
  }
}

function scanPii(text: string, ignored: ReadonlySet<string>, findings: FindingList): void {
  if (!ignored.has(cardDetector.id)) {
    for (const m of text.matchAll(cardNumberPattern)) {
      const digits = m[0].replace(/[\s-]/g, "");
      if (digits.length >= 13 && digits.length <= 19 && /^\d+$/.test(digits) && passesLuhn(digits)) {
        findings.offer(cardDetector, m[0], m.index, maskSecret(digits, { prefixVisible: 4, suffixVisible: 4 }));
      }
    }
  }
  if (!ignored.has(ssnDetector.id)) {
    for (const m of text.matchAll(ssnPattern)) {
      findings.offer(ssnDetector, m[0], m.index, "\u2022\u2022\u2022-\u2022\u2022-" + m[0].slice(-4));
    }
  }
}

function scanRule(text: string, detector: SecretDetector, pattern: RegExp, findings: FindingList): void {
  pattern.lastIndex = 0;
  for (;;) {
    const m = pattern.exec(text);
    if (m === null || m[0] === "") break;
    findings.offer(detector, m[0], m.index, maskSecret(m[0]));
  }
}

/** Runs the personal-data detectors, the catalogue and any custom rules over the text. */
export function scanForSecrets(text: unknown, options?: SecretScanOptions | null): SecretScanResult {
  if (typeof text !== "string" || text.length === 0) {
    return { detected: false, findings: [], primary: null };
  }
  const includeApiKeys = options?.includeApiKeys !== false;
  const includePrivateKeys = options?.includePrivateKeys !== false;
  const includePii = options?.includePii !== false;
  const ignored = new Set(options?.ignoreRuleIds ?? []);
  const findings = new FindingList();

  if (includePii) scanPii(text, ignored, findings);

  const rules: readonly SecretDetector[] = [...secretDetectors, ...(options?.customRules ?? [])];
  for (const detector of rules) {
    if (ignored.has(detector.id)) continue;
    if (detector.category === "private_key" && !includePrivateKeys) continue;
    if ((detector.category === "api_key" || detector.category === "jwt") && !includeApiKeys) continue;
    const pattern = catalogueGlobals.get(detector) ?? globalCopy(detector.pattern);
    scanRule(text, detector, pattern, findings);
  }

  // Array sorting is stable, so equal starts keep the order of discovery.
  const sorted = findings.items.sort((a, b) => a.start - b.start);
  return { detected: sorted.length > 0, findings: sorted, primary: sorted[0] ?? null };
}

function reasonFor(finding: SecretFinding): SensitivityReason {
  if (finding.id === "credit_card") return "credit_card";
  if (finding.id === "us_ssn") return "ssn";
  if (finding.category === "private_key") return "private_key";
  if (finding.category === "jwt") return "jwt";
  return "api_token";
}

/** The capture-time answer: whether the text holds a secret, named by its earliest finding. */
export function detectSensitiveContent(
  text: unknown,
  options?: { detectApiKeys?: boolean } | null,
): SensitivityVerdict {
  const { primary } = scanForSecrets(text, {
    includeApiKeys: options?.detectApiKeys !== false,
    includePrivateKeys: true,
    includePii: true,
  });
  if (primary === null) return { isSensitive: false };
  return {
    isSensitive: true,
    reason: reasonFor(primary),
    label: primary.label,
    provider: primary.provider,
    kind: primary.kind,
    masked: primary.masked,
  };
}
