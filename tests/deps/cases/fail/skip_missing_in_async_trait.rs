// After `#[async_trait]` has rewritten the method, a skipped name that is no parameter is
// still reported at that name.
use async_trait::async_trait;
use logweave_attributes::instrument;

#[async_trait]
trait Greeter {
    async fn greet(&self, name: &str) -> String;
}

struct English;

#[async_trait]
impl Greeter for English {
    #[instrument(skip(self, nmae))]
    async fn greet(&self, name: &str) -> String {
        format!("hello {name}")
    }
}

fn main() {
    let _ = English.greet("ada");
}
