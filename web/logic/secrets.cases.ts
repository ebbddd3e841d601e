// Cases for secret screening, shared by the unit tests and the in-webview run.
// Sample credentials are assembled from a prefix and a generated run so that
// no realistic-looking secret is written out in the source.
import { buildSettings } from "./buildSettings";
import { fixed, type LogicCase } from "./logicCase";
import { detectSensitiveContent, maskSecret, passesLuhn, scanForSecrets, type SecretDetector } from "./secrets";

const ALNUM = "aB3dE5gH7jK9mN1pQ2rS4tU6vW8xY0zC";
const HEX = "0123456789abcdef";

export function alnum(n: number): string {
  let out = "";
  while (out.length < n) out += ALNUM;
  return out.slice(0, n);
}
export function hex(n: number, upper = false): string {
  let out = "";
  while (out.length < n) out += HEX;
  out = out.slice(0, n);
  return upper ? out.toUpperCase() : out;
}
function upperAlnum(n: number): string {
  return alnum(n).toUpperCase();
}

const prefix = buildSettings.liveKeyPrefix;

/** For every catalogue rule: a text it must report, and one just short of its shape. */
export const ruleSamples: ReadonlyArray<{ id: string; hit: string; miss: string }> = [
  { id: "pem_private_key", hit: "-----BEGIN RSA PRIVATE KEY-----\nMIIEow\n-----END RSA PRIVATE KEY-----", miss: "-----BEGIN PUBLIC KEY-----\nMIIBIj" },
  { id: "jwt_token", hit: `eyJ${alnum(10)}.eyJ${alnum(10)}.${alnum(10)}`, miss: `eyJ${alnum(10)}.eyJ${alnum(7)}.${alnum(10)}` },
  { id: "stripe_live_key", hit: "sk_live_" + alnum(20), miss: "sk_live_" + alnum(19) },
  { id: "stripe_test_key", hit: "rk_test_" + alnum(20), miss: "rk_test_" + alnum(19) },
  { id: "stripe_webhook_secret", hit: "whsec_" + alnum(20), miss: "whsec_" + alnum(19) },
  { id: "npm_access_token", hit: "npm_" + alnum(30), miss: "npm_" + alnum(29) },
  { id: "pypi_token", hit: "pypi-AgEIcHlwaS5vcmc" + alnum(40), miss: "pypi-AgENdGVzdC5weXBpLm9yZw" + alnum(40) },
  { id: "cloudflare_api_token", hit: "cfut_" + alnum(32), miss: "cfxt_" + alnum(32) },
  { id: "supabase_secret_key", hit: "sb_secret_" + alnum(20), miss: "sb_publishable_" + alnum(30) },
  { id: "supabase_pat", hit: "sbp_" + hex(40), miss: "sbp_" + hex(41) },
  { id: "aws_access_key", hit: "ASIA" + upperAlnum(16), miss: "AKIA" + upperAlnum(15) },
  { id: "google_api_key", hit: "AIza" + alnum(35), miss: "AIza" + alnum(36) },
  { id: "digitalocean_token", hit: "dop_v1_" + hex(64), miss: "dop_v1_" + hex(64, true) },
  { id: "vercel_token", hit: "vcp_" + alnum(24), miss: "vcp_" + alnum(23) },
  { id: "planetscale_token", hit: "pscale_pw_" + alnum(16) + "." + alnum(16), miss: "pscale_pw_" + alnum(31) },
  { id: "hashicorp_vault_token", hit: "hvs." + alnum(24), miss: "hvs_" + alnum(24) },
  { id: "anthropic_api_key", hit: "sk-ant-api03-" + alnum(30), miss: "sk-ant-" + alnum(23) },
  { id: "openai_api_key", hit: "sk-proj-" + alnum(32), miss: "sk-" + alnum(31) },
  { id: "huggingface_token", hit: "hf_" + alnum(30), miss: "hf_" + alnum(29) },
  { id: "groq_api_key", hit: "gsk_" + alnum(40), miss: "gsk_" + alnum(39) },
  { id: "replicate_token", hit: "r8_" + alnum(30), miss: "r8_" + alnum(29) },
  { id: "perplexity_api_key", hit: "pplx-" + alnum(32), miss: "pplx-" + alnum(31) },
  { id: "github_token", hit: "ghr_" + alnum(36), miss: "ghp_" + alnum(37) },
  { id: "github_fine_grained_pat", hit: "github_pat_" + alnum(22), miss: "github_pat_" + alnum(21) },
  { id: "gitlab_pat", hit: "glpat-" + alnum(20), miss: "glpat-" + alnum(19) },
  { id: "linear_api_key", hit: "lin_api_" + alnum(30), miss: "lin_api_" + alnum(29) },
  { id: "posthog_api_key", hit: "phx_" + alnum(32), miss: "phx_" + alnum(31) },
  { id: "quillane_api_key", hit: prefix + alnum(24), miss: prefix + alnum(23) },
  { id: "slack_token", hit: "xoxb-" + alnum(10), miss: "xoxc-" + alnum(20) },
  { id: "resend_api_key", hit: "re_" + alnum(24), miss: "re_" + alnum(23) },
  { id: "sendgrid_api_key", hit: "SG." + alnum(16) + "." + alnum(16), miss: "SG." + alnum(16) + "." + alnum(15) },
  { id: "twilio_api_key", hit: "SK" + hex(32, true), miss: "SK" + hex(31) },
  { id: "shopify_token", hit: "shppa_" + hex(32), miss: "shppa_" + hex(33) },
  { id: "mailgun_api_key", hit: "key-" + alnum(32), miss: "key-" + alnum(33) },
  { id: "bearer_token", hit: "Authorization: BEARER " + alnum(32), miss: "Authorization: Bearer " + alnum(31) },
  { id: "env_secret_assignment", hit: "STRIPE_WEBHOOK_SECRET='" + alnum(16) + "'", miss: "MY_API_KEY=" + alnum(15) },
];

const openAiKey = "sk-proj-" + alnum(40);
const jwt = `eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.${alnum(43)}`;

const ids = (text: unknown, options?: Parameters<typeof scanForSecrets>[1]) =>
  scanForSecrets(text, options).findings.map((f) => f.id);

const customPii: SecretDetector = {
  id: "employee_id", provider: "HR", label: "Employee Id", category: "pii", kind: "note", pattern: /EMP-\d{6}/g,
};
const customEmpty: SecretDetector = {
  id: "empty", provider: "x", label: "x", category: "api_key", kind: "api_key", pattern: /z*/,
};
const customLongCard: SecretDetector = {
  id: "card_with_tail", provider: "x", label: "x", category: "api_key", kind: "api_key", pattern: /4242[\d ]*tail/,
};

export const secretCases: LogicCase[] = [
  ...ruleSamples.flatMap(({ id, hit, miss }) => [
    fixed(`rule ${id} reports its sample as primary`, () => scanForSecrets(`x ${hit} y`).primary?.id, id),
    fixed(`rule ${id} ignores a near miss`, () => ids(miss).includes(id), false),
  ]),

  // Private-key headers, including the OpenPGP form whose header ends in BLOCK.
  ...["RSA ", "EC ", "DSA ", "OPENSSH ", "ENCRYPTED ", "", "PGP "].map((word) =>
    fixed(`private key header "${word}PRIVATE KEY" is held back`, () => {
      const tail = word === "PGP " ? " BLOCK" : "";
      return detectSensitiveContent(`-----BEGIN ${word}PRIVATE KEY${tail}-----\nabc\n`, { detectApiKeys: false }).isSensitive;
    }, true),
  ),
  fixed("private key match runs 8,000 characters past the header", () => {
    const header = "-----begin openssh private key-----";
    const f = scanForSecrets(header + "A".repeat(9000)).findings[0];
    return [f?.id, f?.match.length, f?.masked];
  }, ["pem_private_key", 8035, "-----b\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022AAAA"]),

  // Overlap rules and ordering.
  fixed("an Anthropic key is reported once", () => ids("sk-ant-api03-" + alnum(40)), ["anthropic_api_key"]),
  fixed("a bearer JWT gives two findings and the bearer one is primary", () => {
    const r = scanForSecrets(`Authorization: Bearer ${jwt}`);
    return [r.findings.map((f) => f.id), detectSensitiveContent(`Authorization: Bearer ${jwt}`)];
  }, [["bearer_token", "jwt_token"], {
    isSensitive: true, reason: "api_token", label: "Bearer Token", provider: "HTTP Auth", kind: "token",
    masked: "Bearer\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022" + jwt.slice(-4),
  }]),
  fixed("an env assignment of an OpenAI key gives both, assignment primary", () => {
    const r = scanForSecrets(`# keys\nOPENAI_API_KEY=${openAiKey}\n`);
    return [r.findings.map((f) => [f.id, f.start, f.end]), detectSensitiveContent(`OPENAI_API_KEY=${openAiKey}`)];
  }, [[["env_secret_assignment", 7, 7 + 15 + openAiKey.length], ["openai_api_key", 22, 22 + openAiKey.length]], {
    isSensitive: true, reason: "api_token", label: ".env Secret", provider: "Environment", kind: "env",
    masked: "OPENAI\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022" + openAiKey.slice(-4),
  }]),
  fixed("findings are sorted by start across rules", () =>
    ids(`ghp_${alnum(36)} then 123-45-6789 and ${jwt}`), ["github_token", "us_ssn", "jwt_token"]),
  fixed("equal starts keep insertion order (personal data before later rules)", () =>
    ids("4242 4242 4242 4242 tail", { customRules: [customLongCard] }), ["credit_card", "card_with_tail"]),
  fixed("every match of one rule is reported", () =>
    scanForSecrets(`a hf_${alnum(30)} b hf_${alnum(31)}`).findings.map((f) => f.start), [2, 38]),

  // Payment cards.
  fixed("a spaced 16-digit card keeps its separators and shows 4+4 digits", () => {
    const f = scanForSecrets("card: 4242 4242 4242 4242.").primary;
    return [f?.id, f?.match, f?.start, f?.end, f?.masked];
  }, ["credit_card", "4242 4242 4242 4242", 6, 25, "4242\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u20224242"]),
  fixed("a hyphenated card is a card", () => scanForSecrets("4111-1111-1111-1111").primary?.masked, "4111\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u20221111"),
  fixed("a 13-digit card shows four and three digits", () => scanForSecrets("4222222222222").primary?.masked, "4222\u2022\u2022\u2022\u2022\u2022\u2022222"),
  fixed("a 15-digit card is a card", () => ids("378282246310005"), ["credit_card"]),
  fixed("a number failing the Luhn check is no card", () => ids("4242 4242 4242 4241"), []),
  fixed("more than 19 digits in a row give no card", () => ids("42424242424242424242"), []),
  fixed("12 Luhn-valid digits are too few for a card", () => ids("000000000000"), []),

  // Social security numbers.
  fixed("an SSN is masked but for its last four", () => scanForSecrets("ssn 123-45-6789").primary?.masked, "\u2022\u2022\u2022-\u2022\u2022-6789"),
  ...["000-12-3456", "666-12-3456", "900-12-3456", "999-12-3456", "123-00-4567", "123-45-0000", "123-456-7890"].map((s) =>
    fixed(`${s} is not an SSN`, () => ids(s), []),
  ),
  fixed("899-12-3456 is an SSN", () => ids("899-12-3456"), ["us_ssn"]),

  // Options.
  fixed("ignoreRuleIds skips catalogue and personal-data rules", () =>
    ids(`4242424242424242 123-45-6789 ghp_${alnum(36)}`, { ignoreRuleIds: ["credit_card", "us_ssn", "github_token"] }), []),
  fixed("includePii false skips cards and SSNs", () => ids("4242424242424242 123-45-6789", { includePii: false }), []),
  fixed("includePrivateKeys false skips key blocks", () =>
    ids("-----BEGIN PRIVATE KEY-----\nabc", { includePrivateKeys: false }), []),
  fixed("includeApiKeys false skips keys and JWTs but not key blocks", () =>
    ids(`${jwt} hf_${alnum(30)} -----BEGIN EC PRIVATE KEY-----`, { includeApiKeys: false }), ["pem_private_key"]),
  fixed("only false switches an option off", () =>
    ids(`hf_${alnum(30)}`, { includeApiKeys: undefined }), ["huggingface_token"]),
  fixed("a custom personal-data rule runs even with includePii off", () =>
    ids("badge EMP-123456", { includePii: false, customRules: [customPii] }), ["employee_id"]),
  fixed("a custom rule that matches empty ends its loop", () => ids("abc", { customRules: [customEmpty] }), []),
  fixed("a custom rule with its own global flag is run from the start each time", () => {
    customPii.pattern.lastIndex = 5;
    return ids("EMP-000001", { customRules: [customPii] });
  }, ["employee_id"]),

  // Non-text and empty input.
  ...[["", ""], ["a number", 42], ["null", null], ["an object", {}]].map(([label, value]) =>
    fixed(`scanning ${label as string} finds nothing`, () => scanForSecrets(value), { detected: false, findings: [], primary: null }),
  ),
  fixed("null options take every default", () =>
    [ids(`hf_${alnum(30)} 4242424242424242`, null), detectSensitiveContent(`hf_${alnum(30)}`, null).isSensitive, maskSecret("abcdefghi", null)],
    [["huggingface_token", "credit_card"], true, "abc\u2022\u2022\u2022\u2022hi"]),
  fixed("plain text is not sensitive", () => detectSensitiveContent("Meeting at 10:30 in room 4"), { isSensitive: false }),

  // The verdict.
  fixed("detectApiKeys false still holds back key blocks, cards and SSNs", () =>
    ["-----BEGIN PRIVATE KEY-----x", "4242424242424242", "123-45-6789"].map((t) => {
      const v = detectSensitiveContent(t, { detectApiKeys: false });
      return v.isSensitive ? v.reason : null;
    }), ["private_key", "credit_card", "ssn"]),
  fixed("detectApiKeys false lets keys, bearer tokens, env lines and JWTs through", () =>
    [`hf_${alnum(30)}`, `Bearer ${alnum(40)}`, `API_KEY=${alnum(20)}`, jwt].map(
      (t) => detectSensitiveContent(t, { detectApiKeys: false }).isSensitive), [false, false, false, false]),
  fixed("a card verdict", () => detectSensitiveContent("4242424242424242"), {
    isSensitive: true, reason: "credit_card", label: "Credit Card Number", provider: "Payment Card", kind: "note",
    masked: "4242\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u20224242",
  }),
  fixed("a JWT verdict", () => {
    const v = detectSensitiveContent(jwt);
    return v.isSensitive ? [v.reason, v.kind, v.label] : null;
  }, ["jwt", "token", "JWT Token"]),
  fixed("a key-block verdict", () => {
    const v = detectSensitiveContent("-----BEGIN OPENSSH PRIVATE KEY-----\nb3Blbn");
    return v.isSensitive ? [v.reason, v.kind, v.provider] : null;
  }, ["private_key", "ssh_key", "PEM"]),
  fixed("the product's own live key", () => {
    const v = detectSensitiveContent(`token ${prefix}${alnum(30)}`);
    return v.isSensitive ? [v.reason, v.label, v.provider] : null;
  }, ["api_token", "Quillane API Key", "Quillane"]),

  // Luhn.
  ...([
    ["4242424242424242", true], ["4242-4242-4242-4242", true], ["4242424242424241", false],
    ["000000000000", true], ["00000000000", false], ["0".repeat(19), true], ["0".repeat(20), false], ["", false],
  ] as const).map(([value, want]) => fixed(`passesLuhn(${JSON.stringify(value)})`, () => passesLuhn(value), want)),

  // Masking.
  ...([
    [undefined, {}, ""], ["", {}, ""], ["   ", {}, ""], ["a", {}, "\u2022\u2022\u2022\u2022"],
    ["abc", {}, "\u2022\u2022\u2022\u2022"], [" abcde ", {}, "\u2022\u2022\u2022\u2022\u2022"],
    ["abcdefgh", {}, "\u2022".repeat(8)], ["abcdefghi", {}, "abc\u2022\u2022\u2022\u2022hi"],
    ["abcdefghijkl", {}, "abcd\u2022\u2022\u2022\u2022\u2022jkl"], ["abcdefghijklmnopqr", {}, "abcdef\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022opqr"],
    [alnum(200), {}, alnum(6) + "\u2022".repeat(8) + alnum(200).slice(-4)],
    ["abcdefghijkl", { maskChar: "*", prefixVisible: 0, suffixVisible: 0 }, "********"],
    ["abcdefghijkl", { maskChar: null, prefixVisible: null, suffixVisible: null }, "abcd\u2022\u2022\u2022\u2022\u2022jkl"],
  ] as const).map(([value, options, want]) =>
    fixed(`maskSecret(${JSON.stringify(value)}, ${JSON.stringify(options)})`, () => maskSecret(value, options), want)),
];
