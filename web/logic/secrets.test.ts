import { describe, expect, test } from "vitest";
import { secretCases } from "./secrets.cases";
import { secretDetectors } from "./secrets";

describe("secret screening", () => {
  test.each(secretCases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    expect(c.actual()).toEqual(c.expected());
  });

  test("the catalogue holds 36 rules in a fixed order", () => {
    expect(secretDetectors.map((d) => d.id)).toEqual([
      "pem_private_key", "jwt_token", "stripe_live_key", "stripe_test_key", "stripe_webhook_secret",
      "npm_access_token", "pypi_token", "cloudflare_api_token", "supabase_secret_key", "supabase_pat",
      "aws_access_key", "google_api_key", "digitalocean_token", "vercel_token", "planetscale_token",
      "hashicorp_vault_token", "anthropic_api_key", "openai_api_key", "huggingface_token", "groq_api_key",
      "replicate_token", "perplexity_api_key", "github_token", "github_fine_grained_pat", "gitlab_pat",
      "linear_api_key", "posthog_api_key", "quillane_api_key", "slack_token", "resend_api_key",
      "sendgrid_api_key", "twilio_api_key", "shopify_token", "mailgun_api_key", "bearer_token",
      "env_secret_assignment",
    ]);
  });
});
